/*
 * Decides which desktop backend fits the session, builds it, and gives commands the check and
 * message for window control. chooseBackend only picks a kind and takes its bus lookup as a
 * function; sessionBusHasOwner is the lookup that asks the real bus. The choice then goes into
 * openBackend, which carries the reason for an unavailable one on into the backend it returns.
 */
#include "app/DesktopSession.h"

#include "platform/gnome/GnomeBackend.h"
#include "platform/kwin/KWinBackend.h"
#include "platform/x11/X11Backend.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace pellory {

namespace {

const QString kwinBusName = QStringLiteral("org.kde.KWin");
const QString gnomeShellBusName = QStringLiteral("org.gnome.Shell");

} // namespace

BackendChoice chooseBackend(const SessionEnvironment& session, const BusNameLookup& onSessionBus) {
    if (!isWaylandSession(session))
        return {BackendChoice::Kind::x11, {}};
    // KWin wins when both names have an owner. An empty lookup counts as no owner, so a Wayland
    // session then ends as unavailable.
    if (onSessionBus && onSessionBus(kwinBusName))
        return {BackendChoice::Kind::kwin, {}};
    if (onSessionBus && onSessionBus(gnomeShellBusName))
        return {BackendChoice::Kind::gnome, {}};
    return {BackendChoice::Kind::unavailable,
            QStringLiteral("this Wayland session's compositor is neither KWin nor GNOME Shell")};
}

bool sessionBusHasOwner(const QString& name) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A failed call leaves the reply invalid, which counts as no owner rather than as an error.
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(name);
    return reply.isValid() && reply.value();
}

std::unique_ptr<DesktopBackend> openBackend(const BackendChoice& choice, AppIdentityResolver& identities,
                                            std::unique_ptr<X11GuiParts> x11Gui) {
    switch (choice.kind) {
    case BackendChoice::Kind::x11:
        return std::make_unique<X11Backend>(identities, QByteArray(), std::move(x11Gui));
    case BackendChoice::Kind::kwin:
        return std::make_unique<KWinBackend>(identities);
    case BackendChoice::Kind::gnome:
        return std::make_unique<GnomeBackend>(identities);
    case BackendChoice::Kind::unavailable:
        break;
    }
    // The result is never null, so a caller can use its windows and screens without a check even
    // when nothing serves the session.
    return std::make_unique<UnavailableBackend>(choice.reason);
}

bool commandNeedsWindowControl(const QString& command) {
    return command == QLatin1String("capture") || command == QLatin1String("restore") ||
           command == QLatin1String("displays");
}

QString windowControlUnavailableMessage(const QString& reason) {
    return QStringLiteral("window control is unavailable: %1").arg(reason);
}

} // namespace pellory
