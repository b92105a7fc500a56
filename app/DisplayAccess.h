#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace pellory {

/**
 * The Qt platform Pellory's interface uses, decided from the environment alone.
 * On a Wayland session it is a Wayland client (crisp on scaled outputs; the
 * session places its windows), falling back to xcb when Qt's Wayland plugin is
 * missing; elsewhere xcb. A platform the user names is kept.
 */
struct QtPlatformChoice {
    QByteArray platform; ///< the value for QT_QPA_PLATFORM; empty: the user's stays
    /**
     * Whether Qt's XInput2 handling must be off: xcb may serve the interface on a
     * Wayland session, and through KWin 6's Xwayland that handling crashes at the
     * first input-device change (a key sent through fake input, a keyboard plugged
     * in). Core input loses only touch and smooth scrolling, which the interface
     * does not need.
     */
    bool noXInput2 = false;
    bool operator==(const QtPlatformChoice&) const = default;

    /** From QT_QPA_PLATFORM and WAYLAND_DISPLAY as the environment has them. */
    static QtPlatformChoice decide(const QByteArray& requested, const QByteArray& waylandDisplay);
    /** The platforms Qt tries, in order, once the choice is applied. */
    static QList<QByteArray> candidates(const QByteArray& requested, const QByteArray& waylandDisplay);
};

/**
 * While it lives, the environment carries this process's QtPlatformChoice
 * (QT_XCB_NO_XI2 only when the user has not set it). Hold it around the
 * application's construction only, so that the apps a restore launches keep
 * the session's own choice.
 */
class QtPlatformEnvironment {
public:
    QtPlatformEnvironment();
    ~QtPlatformEnvironment();
    QtPlatformEnvironment(const QtPlatformEnvironment&) = delete;
    QtPlatformEnvironment& operator=(const QtPlatformEnvironment&) = delete;

private:
    bool m_set = false;
    bool m_noXi2 = false;
};

/**
 * Why a GUI application cannot start here, or nullopt. The X display is tried
 * when xcb is the first platform Qt tries (see QtPlatformChoice): Qt's xcb
 * plugin waits for a display that does not answer. A later xcb fallback that
 * cannot connect ends the start through StartupFatalGuard.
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
