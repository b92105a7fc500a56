#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>
#include <chrono>
#include <mutex>

namespace pellory {

/** The answer of one call to the extension: its arguments, or why there are none. */
struct GnomeShellReply {
    QVariantList arguments;
    QString error;     ///< empty on success
    QString errorName; ///< the D-Bus error name, e.g. org.freedesktop.DBus.Error.AccessDenied
    explicit operator bool() const { return error.isEmpty(); }
};

/**
 * The session-bus channel to Pellory's GNOME Shell extension. The extension
 * answers only the owner of Pellory's own bus name, so the channel takes that
 * name on the connection it calls from before the first call. Any thread may
 * call. A shell that quits fails a call at once (the bus answers for it); one
 * that runs but does not answer fails it after the timeout.
 */
class GnomeShellChannel {
public:
    explicit GnomeShellChannel(QDBusConnection bus = QDBusConnection::sessionBus(),
                               std::chrono::milliseconds timeout = std::chrono::seconds(3));

    /** Calls a method of the extension's interface. */
    GnomeShellReply call(const QString& method, const QVariantList& arguments = {},
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
    /** Whether this connection owns Pellory's bus name, taking it if it is free. */
    bool ownsClientName();
    /** Gives Pellory's bus name up, so that another Pellory process may take it. */
    void releaseClientName();
    QDBusConnection bus() const { return m_bus; }

private:
    QDBusConnection m_bus;
    const std::chrono::milliseconds m_timeout;
    std::mutex m_mutex;
    bool m_owned = false; // guarded by m_mutex
};

} // namespace pellory
