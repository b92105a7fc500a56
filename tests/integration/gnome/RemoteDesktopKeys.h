#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>

namespace pellory::test {

/**
 * Presses keys as a user would, through a session of Mutter's RemoteDesktop
 * service (ordinary clients may open one). Keys are evdev key codes:
 * 29 LeftCtrl, 125 LeftMeta, 2..7 the digits 1..6.
 */
class RemoteDesktopKeys {
public:
    RemoteDesktopKeys();
    ~RemoteDesktopKeys();
    RemoteDesktopKeys(const RemoteDesktopKeys&) = delete;
    RemoteDesktopKeys& operator=(const RemoteDesktopKeys&) = delete;

    /** Why the session could not be opened; empty when it is open. */
    const QString& error() const { return m_error; }
    /** Presses the keys in order, then releases them in reverse; false when Mutter refused. */
    bool chord(const QList<uint>& keycodes);

private:
    bool notify(uint keycode, bool pressed);

    QDBusConnection m_bus;
    QString m_session;
    QString m_error;
};

} // namespace pellory::test
