#include "app/DesktopPlatform.h"

#include "platform/linux/BrowserScriptBridge.h"
#include "platform/linux/BrowserSessionReader.h"
#include "platform/linux/GioAppLauncher.h"
#include "platform/linux/LogindSleepWakeSource.h"
#include "platform/linux/SessionBrowserAccessProbe.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "platform/qt/QtScheduler.h"
#include "platform/qt/QtScreenSource.h"
#include "platform/qt/SystemClock.h"
#include "platform/x11/X11HotkeyService.h"
#include "platform/x11/X11WindowServer.h"
#include "store/LocalAnalyticsSink.h"

#include <iostream>

namespace pellory {

/**
 * The real screens without their change notifications: a command that runs for
 * a second must not start automatic restores of its own.
 */
class DesktopPlatform::QuietScreens : public ScreenSource {
public:
    explicit QuietScreens(ScreenSource& screens) : m_screens(screens) {}
    std::vector<ScreenInfo> screens() override { return m_screens.screens(); }
    void setChangeHandler(std::function<void()>) override {}

private:
    ScreenSource& m_screens;
};

DesktopPlatform::DesktopPlatform(Use use)
    : m_use(use), m_clock(std::make_unique<SystemClock>()),
      m_loginItem(std::make_unique<XdgAutostartLoginItem>()),
      m_analytics(std::make_unique<LocalAnalyticsSink>()), m_scheduler(std::make_unique<QtScheduler>()) {
    if (use == Use::fileCommand)
        return;
    m_windows = std::make_unique<X11WindowServer>();
    m_launcher = std::make_unique<GioAppLauncher>(*m_windows);
    m_sessions = std::make_unique<BrowserSessionReader>(BrowserSessionReader::forCurrentUser());
    m_scripts = std::make_unique<BrowserScriptBridge>(*m_launcher, *m_sessions, m_profile, *m_windows,
                                                      *m_scheduler, *m_clock);
    m_browserAccess = std::make_unique<SessionBrowserAccessProbe>(*m_launcher, *m_windows, *m_sessions);
    m_screens = std::make_unique<QtScreenSource>();
    if (use == Use::desktopCommand) {
        m_quietScreens = std::make_unique<QuietScreens>(*m_screens);
        return;
    }
    m_sleepWake = std::make_unique<LogindSleepWakeSource>();
    m_hotkeys = std::make_unique<X11HotkeyService>();
}

DesktopPlatform::~DesktopPlatform() = default;

Clock& DesktopPlatform::clock() {
    return *m_clock;
}

Scheduler& DesktopPlatform::scheduler() {
    return *m_scheduler;
}

ScreenSource& DesktopPlatform::screens() {
    if (m_quietScreens)
        return *m_quietScreens;
    if (m_screens)
        return *m_screens;
    return m_inert.screens;
}

StoreEnvironment DesktopPlatform::environment(const QString& applicationSupportDirectory) {
    // Commands never grab keys: their hotkey manager's complaints about the inert
    // service would only clutter the command's output.
    const bool real = m_use != Use::fileCommand;
    return StoreEnvironment{applicationSupportDirectory,
                            *m_clock,
                            *m_scheduler,
                            screens(),
                            m_sleepWake ? static_cast<SleepWakeSource&>(*m_sleepWake) : m_inert.sleepWake,
                            m_hotkeys ? static_cast<HotkeyService&>(*m_hotkeys) : m_inert.hotkeys,
                            *m_loginItem,
                            real ? static_cast<WindowServer&>(*m_windows) : m_inert.windows,
                            real ? static_cast<AppLauncher&>(*m_launcher) : m_inert.launcher,
                            real ? static_cast<ScriptRunner&>(*m_scripts) : m_inert.scripts,
                            *m_analytics,
                            m_profile,
                            real ? static_cast<BrowserAccessProbe&>(*m_browserAccess)
                                 : noBrowserAccessProbe(),
                            m_hotkeys ? std::cout : m_discarded};
}

} // namespace pellory
