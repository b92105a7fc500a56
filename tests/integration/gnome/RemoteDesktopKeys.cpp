/*
 * Opens a Mutter RemoteDesktop session in the constructor, plays key chords into it, and stops it
 * in the destructor. Opening does not throw on failure: an empty m_session marks that there is
 * nothing to use, which chord() and the destructor both check. Calls block until a reply or a
 * timeout, so key events go out one after another in the order given.
 */
#include "RemoteDesktopKeys.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

namespace pellory::test {

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kSessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

} // namespace

RemoteDesktopKeys::RemoteDesktopKeys()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("remote-desktop-keys"))) {
    const QDBusMessage created = m_bus.call(QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kService, QStringLiteral("CreateSession")));
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        m_error = created.errorMessage();
        return;
    }
    m_session = created.arguments().first().value<QDBusObjectPath>().path();
    const QDBusMessage started =
        m_bus.call(QDBusMessage::createMethodCall(kService, m_session, kSessionInterface, QStringLiteral("Start")));
    if (started.type() != QDBusMessage::ReplyMessage) {
        m_error = started.errorMessage();
        // A session that was created but not started counts as none, so chord() returns false and
        // no Stop is sent.
        m_session.clear();
    }
}

RemoteDesktopKeys::~RemoteDesktopKeys() {
    if (!m_session.isEmpty())
        m_bus.call(QDBusMessage::createMethodCall(kService, m_session, kSessionInterface, QStringLiteral("Stop")));
    QDBusConnection::disconnectFromBus(QStringLiteral("remote-desktop-keys"));
}

bool RemoteDesktopKeys::notify(uint keycode, bool pressed) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, m_session, kSessionInterface, QStringLiteral("NotifyKeyboardKeycode"));
    call << keycode << pressed;
    const QDBusMessage reply = m_bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        m_error = reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool RemoteDesktopKeys::chord(const QList<uint>& keycodes) {
    if (m_session.isEmpty())
        return false;
    bool ok = true;
    // notify() stands left of && so that it runs even after an earlier key failed. Chord {29, 125,
    // 4} presses 29, 125, 4 and releases 4, 125, 29; the releases are sent even when a press was
    // refused, so that no key is left held down.
    for (uint key : keycodes)
        ok = notify(key, true) && ok;
    for (auto it = keycodes.rbegin(); it != keycodes.rend(); ++it)
        ok = notify(*it, false) && ok;
    return ok;
}

} // namespace pellory::test
