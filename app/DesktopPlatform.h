#pragma once

#include "app/InertPlatform.h"
#include "platform/PlatformProfile.h"
#include "platform/x11/X11GuiParts.h"
#include "store/StoreEnvironment.h"

#include <QString>
#include <memory>
#include <optional>
#include <ostream>

namespace pellory {

class BrowserScriptBridge;
class BrowserSessionReader;
class DesktopBackend;
class DesktopEntryAppIdentity;
class GioAppLauncher;
class LocalAnalyticsSink;
class LogindSleepWakeSource;
class QtScheduler;
class SessionBrowserAccessProbe;
class SystemClock;
class XdgAutostartLoginItem;

/**
 * The real platform of the Linux desktop, assembled for one of three uses: the
 * desktop backend that serves this session (see DesktopSession.h) and what
 * every Linux session shares. The store it feeds must be destroyed first;
 * destroying the platform waits for background work still using it.
 */
class DesktopPlatform {
public:
    enum class Use {
        /** The running instance: everything real, including hotkeys, wake and display events. */
        instance,
        /** A command on the desktop (capture, restore, displays): real windows and screens, no events. */
        desktopCommand,
        /** A command on the files alone (list, delete): nothing reaches X, keys or buses. */
        fileCommand,
    };

    /**
     * On X11 the instance passes the parts of its QGuiApplication (`x11Gui`, on the xcb
     * platform); a command runs without Qt's GUI, and on Wayland too.
     */
    explicit DesktopPlatform(Use use, std::unique_ptr<X11GuiParts> x11Gui = {});
    ~DesktopPlatform();
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    StoreEnvironment environment(const QString& applicationSupportDirectory);

    Clock& clock();
    Scheduler& scheduler();
    /** The screens; in `desktopCommand` use their changes are not reported. */
    ScreenSource& screens();
    /** Placing Pellory's own windows where the session needs help with it. */
    OwnWindows& ownWindows();
    const PlatformProfile& profile() const { return m_profile; }
    /** Why no backend serves this session, or nullopt (also for `fileCommand`, which needs none). */
    std::optional<QString> noBackend() const { return m_noBackend; }
    /**
     * Why window control does not work: no backend, or what the backend lacks (GNOME: Pellory's
     * extension). The instance asks anew each time, since the user may set it up meanwhile, and
     * `prompt` lets the backend set up what it can itself; a command's process asked, with the
     * prompt, when it started.
     */
    std::optional<QString> windowControlUnavailable(bool prompt = false);

private:
    class QuietScreens;

    Use m_use;
    PlatformProfile m_profile = PlatformProfile::linuxDesktop();
    InertPlatform m_inert;
    std::ostream m_discarded{nullptr};
    std::unique_ptr<SystemClock> m_clock;
    std::unique_ptr<XdgAutostartLoginItem> m_loginItem;
    std::unique_ptr<LocalAnalyticsSink> m_analytics;
    std::unique_ptr<DesktopEntryAppIdentity> m_identities;
    std::unique_ptr<DesktopBackend> m_backend;
    std::optional<QString> m_noBackend;
    std::optional<QString> m_unavailableAtStart;
    std::unique_ptr<GioAppLauncher> m_launcher;
    std::unique_ptr<BrowserSessionReader> m_sessions;
    std::unique_ptr<BrowserScriptBridge> m_scripts;
    std::unique_ptr<SessionBrowserAccessProbe> m_browserAccess;
    std::unique_ptr<QuietScreens> m_quietScreens;
    std::unique_ptr<LogindSleepWakeSource> m_sleepWake;
    // Last, so that it goes first: its destructor waits for background work using the parts above.
    std::unique_ptr<QtScheduler> m_scheduler;
};

} // namespace pellory
