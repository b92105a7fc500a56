#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace pellory {

/**
 * While it lives, Qt chooses its xcb platform unless QT_QPA_PLATFORM names
 * another: the interface, the screens and the hotkeys live on the X display,
 * which a Wayland session serves through Xwayland. Hold it around the
 * application's construction only, so that the apps a restore launches keep
 * the session's own choice.
 */
class XcbPlatformChoice {
public:
    XcbPlatformChoice();
    ~XcbPlatformChoice();
    XcbPlatformChoice(const XcbPlatformChoice&) = delete;
    XcbPlatformChoice& operator=(const XcbPlatformChoice&) = delete;

private:
    bool m_set = false;
    bool m_noXi2 = false;
};

/**
 * Why a GUI application cannot start here, or nullopt. The X display is tried
 * when Qt is going to use it (QT_QPA_PLATFORM unset or xcb): Qt's xcb plugin
 * aborts the process when the display does not answer.
 */
std::optional<QString> displayProblem(std::chrono::milliseconds timeout = std::chrono::seconds(5));

/**
 * While it lives, a fatal error from Qt (a platform plugin that cannot open its
 * display after all) ends the process with status 1 and a line on standard
 * error, instead of an abort. Hold it around the application's construction only.
 */
class StartupFatalGuard {
public:
    StartupFatalGuard();
    ~StartupFatalGuard();
    StartupFatalGuard(const StartupFatalGuard&) = delete;
    StartupFatalGuard& operator=(const StartupFatalGuard&) = delete;
};

} // namespace pellory
