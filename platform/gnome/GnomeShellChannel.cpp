#include "platform/gnome/GnomeShellChannel.h"

#include "platform/gnome/GnomeShellNames.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QElapsedTimer>

namespace pellory {

GnomeShellChannel::GnomeShellChannel(QDBusConnection bus, std::chrono::milliseconds timeout)
    : m_bus(std::move(bus)), m_timeout(timeout) {}

bool GnomeShellChannel::ownsClientName() {
    const std::lock_guard lock(m_mutex);
    if (m_owned)
        return true;
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    // Another Pellory process holding the name keeps it: commands then go to that
    // instance, and this one stays out of the extension's way.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
        GnomeShellNames::client(), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    m_owned = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (!m_owned && reply.isValid()) {
        // Registered already by this very connection (another channel on it took it).
        const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(GnomeShellNames::client());
        m_owned = owner.isValid() && owner.value() == m_bus.baseService();
    }
    return m_owned;
}

void GnomeShellChannel::releaseClientName() {
    const std::lock_guard lock(m_mutex);
    if (m_owned && m_bus.isConnected() && m_bus.interface())
        m_bus.interface()->unregisterService(GnomeShellNames::client());
    m_owned = false;
}

GnomeShellReply GnomeShellChannel::call(const QString& method, const QVariantList& arguments,
                                        std::chrono::milliseconds timeout) {
    GnomeShellReply result;
    if (!m_bus.isConnected()) {
        result.error = QStringLiteral("no session bus");
        return result;
    }
    if (!ownsClientName()) {
        result.error = QStringLiteral("another process holds %1").arg(GnomeShellNames::client());
        result.errorName = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
        return result;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(GnomeShellNames::service(), GnomeShellNames::servicePath(),
                                                          GnomeShellNames::serviceInterface(), method);
    message.setArguments(arguments);
    // The extension lives in the shell; never start anything to answer.
    message.setAutoStartService(false);
    const auto wait = timeout.count() > 0 ? timeout : m_timeout;
    QElapsedTimer waited;
    waited.start();
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, int(wait.count()));
    if (reply.type() == QDBusMessage::ReplyMessage) {
        result.arguments = reply.arguments();
        return result;
    }
    result.errorName = reply.errorName();
    result.error = reply.errorMessage().isEmpty() ? QStringLiteral("no answer from GNOME Shell")
                                                  : reply.errorMessage();
    // The bus answers at once for a shell that quit while we waited; only a
    // shell that runs but is stuck lets the bound pass (give or take the slack
    // of Qt's coarse timer, which may end the wait a little early).
    if (result.errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") &&
        waited.elapsed() >= wait.count() * 9 / 10)
        result.error = QStringLiteral("GNOME Shell is running but did not answer within %1 ms").arg(wait.count());
    return result;
}

} // namespace pellory
