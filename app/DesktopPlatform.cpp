#include "app/DesktopPlatform.h"

#include "app/DesktopSession.h"
#include "app/channel/RuntimeDirectory.h"
#include "platform/linux/BrowserScriptBridge.h"
#include "platform/linux/BrowserSessionReader.h"
#include "platform/linux/DesktopEntryAppIdentity.h"
#include "platform/linux/GioAppLauncher.h"
#include "platform/linux/LogindSleepWakeSource.h"
#include "platform/linux/QtScheduler.h"
#include "platform/linux/SessionBrowserAccessProbe.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "store/LocalAnalyticsSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <iostream>

namespace pellory {

namespace {

/**
 * `pellory`, the program the user runs (this one is what it becomes): beside
 * this one in a build tree, in the folder of binaries once installed. Login
 * starts it, as the user would.
 */
QString userProgram() {
    const QString folder = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {folder + QStringLiteral("/pellory"),
                                     folder + QStringLiteral("/" PELLORY_BINARY_FROM_DESKTOP)}) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return QCoreApplication::applicationFilePath();
}

} // namespace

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

DesktopPlatform::DesktopPlatform(Use use, std::unique_ptr<X11GuiParts> x11Gui)
    : m_use(use), m_clock(std::make_unique<SystemClock>()),
      m_loginItem(std::make_unique<XdgAutostartLoginItem>(userProgram())),
      m_analytics(std::make_unique<LocalAnalyticsSink>()), m_scheduler(std::make_unique<QtScheduler>()) {
    if (use == Use::fileCommand)
        return;
    m_identities = std::make_unique<DesktopEntryAppIdentity>();
    const BackendChoice choice = chooseBackend(SessionEnvironment::current(), sessionBusHasOwner);
    m_backend = openBackend(choice, *m_identities, std::move(x11Gui));
    if (choice.kind == BackendChoice::Kind::unavailable)
        m_noBackend = choice.reason;
    else if (use == Use::desktopCommand)
        // A command that needs windows asks as capture and restore do, with the prompt: on GNOME
        // that enables Pellory's extension when it is installed but off.
        m_unavailableAtStart = m_backend->windowControlUnavailable(true);
    WindowServer& windows = m_backend->windows();
    m_launcher = std::make_unique<GioAppLauncher>(windows);
    m_sessions = std::make_unique<BrowserSessionReader>(BrowserSessionReader::forCurrentUser());
    // Every pellory process of the user notes there what it gave running browsers.
    const std::optional<RuntimePaths> runtime = userRuntimePaths();
    const QString handedOverRecord =
        runtime ? QDir(runtime->directory).filePath(QStringLiteral("handed-pages.json")) : QString();
    m_scripts = std::make_unique<BrowserScriptBridge>(*m_launcher, *m_sessions, m_profile, windows,
                                                      *m_scheduler, *m_clock, handedOverRecord);
    if (use == Use::desktopCommand) {
        m_quietScreens = std::make_unique<QuietScreens>(m_backend->screens());
        return;
    }
    m_browserAccess = std::make_unique<SessionBrowserAccessProbe>(*m_launcher, windows, *m_sessions);
    m_sleepWake = std::make_unique<LogindSleepWakeSource>();
}

DesktopPlatform::~DesktopPlatform() = default;

std::optional<QString> DesktopPlatform::windowControlUnavailable(bool prompt) {
    if (m_noBackend || !m_backend)
        return m_noBackend;
    if (m_use != Use::instance)
        return m_unavailableAtStart;
    return m_backend->windowControlUnavailable(prompt);
}

Clock& DesktopPlatform::clock() {
    return *m_clock;
}

Scheduler& DesktopPlatform::scheduler() {
    return *m_scheduler;
}

ScreenSource& DesktopPlatform::screens() {
    if (m_quietScreens)
        return *m_quietScreens;
    if (m_backend)
        return m_backend->screens();
    return m_inert.screens;
}

OwnWindows& DesktopPlatform::ownWindows() {
    return m_backend ? m_backend->ownWindows() : m_inert.ownWindows;
}

StoreEnvironment DesktopPlatform::environment(const QString& applicationSupportDirectory) {
    // Commands never grab keys: their hotkey manager's complaints about the inert
    // service would only clutter the command's output. Nor do they show whether
    // browsers' pages can be read, which takes a look at every running app.
    const bool real = m_use != Use::fileCommand;
    const bool interactive = m_use == Use::instance;
    return StoreEnvironment{applicationSupportDirectory,
                            *m_clock,
                            *m_scheduler,
                            screens(),
                            m_sleepWake ? static_cast<SleepWakeSource&>(*m_sleepWake) : m_inert.sleepWake,
                            interactive ? m_backend->hotkeys() : m_inert.hotkeys,
                            *m_loginItem,
                            real ? m_backend->windows() : m_inert.windows,
                            real ? static_cast<AppLauncher&>(*m_launcher) : m_inert.launcher,
                            real ? static_cast<ScriptRunner&>(*m_scripts) : m_inert.scripts,
                            *m_analytics,
                            m_profile,
                            interactive ? static_cast<BrowserAccessProbe&>(*m_browserAccess)
                                        : noBrowserAccessProbe(),
                            interactive ? std::cout : m_discarded};
}

} // namespace pellory
