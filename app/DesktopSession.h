#pragma once

#include "app/InertPlatform.h"
#include "app/SessionEnvironment.h"
#include "platform/AppIdentityResolver.h"
#include "platform/DesktopBackend.h"
#include "platform/x11/X11GuiParts.h"

#include <QString>
#include <functional>
#include <memory>

namespace pellory {

/** Which backend serves a session, and why none does when none does. */
struct BackendChoice {
    enum class Kind { x11, kwin, gnome, unavailable };
    Kind kind = Kind::unavailable;
    QString reason; ///< for `unavailable`: a plain sentence for the user, no final stop
    bool operator==(const BackendChoice&) const = default;
};

/** Whether a well-known name has an owner on the session bus. */
using BusNameLookup = std::function<bool(const QString& name)>;

/**
 * The one decision of which backend serves this session. A Wayland session
 * (WAYLAND_DISPLAY set or XDG_SESSION_TYPE "wayland") is served through KWin
 * when org.kde.KWin is on the session bus, through Pellory's GNOME Shell
 * extension when org.gnome.Shell is, and by nothing otherwise: no Wayland
 * client may list or move other clients' windows. Any other session is X11.
 * The bus is asked only for a Wayland session.
 */
BackendChoice chooseBackend(const SessionEnvironment& session, const BusNameLookup& onSessionBus);

/** Asks the real session bus; false when there is none. */
bool sessionBusHasOwner(const QString& name);

/**
 * A session no backend serves: window control untrusted with empty answers,
 * no screens, every hotkey refused. The reason says why, for the interface and
 * the command line.
 */
class UnavailableBackend : public DesktopBackend {
public:
    explicit UnavailableBackend(QString reason) : m_reason(std::move(reason)) {}
    QString name() const override { return QStringLiteral("unavailable"); }
    WindowServer& windows() override { return m_inert.windows; }
    ScreenSource& screens() override { return m_inert.screens; }
    HotkeyService& hotkeys() override { return m_inert.hotkeys; }
    OwnWindows& ownWindows() override { return m_inert.ownWindows; }
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
    InertPlatform m_inert;
};

/**
 * The backend `choice` names; `identities` must outlive it. The X11 backend
 * takes `x11Gui` (see X11GuiParts), which a process running Qt's GUI passes.
 */
std::unique_ptr<DesktopBackend> openBackend(const BackendChoice& choice, AppIdentityResolver& identities,
                                            std::unique_ptr<X11GuiParts> x11Gui = {});

/** Whether the command reads or moves windows or screens (capture, restore, displays). */
bool commandNeedsWindowControl(const QString& command);

/** The line a command prints when window control is unavailable here. */
QString windowControlUnavailableMessage(const QString& reason);

} // namespace pellory
