#include "app/DisplayAccess.h"

#include "platform/x11/X11DisplayProbe.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace pellory {

namespace {

QtMessageHandler previousHandler = nullptr;

void exitOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    std::fprintf(stderr, "pellory: the desktop cannot be used: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    // Nothing was built yet that needs tearing down; returning would abort.
    std::_Exit(1);
}

} // namespace

XcbPlatformChoice::XcbPlatformChoice() : m_set(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    if (m_set)
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Drawing through Xwayland, Qt's XInput2 handling crashes at the first
    // input-device change KWin 6's Xwayland announces (a key sent through
    // fake input, a keyboard plugged in). Core input loses only touch and
    // smooth scrolling, which the panel does not need.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("xcb") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_XCB_NO_XI2")) {
        qputenv("QT_XCB_NO_XI2", "1");
        m_noXi2 = true;
    }
}

XcbPlatformChoice::~XcbPlatformChoice() {
    // Qt read both when it connected; the apps a restore launches get the session's own.
    if (m_set)
        qunsetenv("QT_QPA_PLATFORM");
    if (m_noXi2)
        qunsetenv("QT_XCB_NO_XI2");
}

std::optional<QString> displayProblem(std::chrono::milliseconds timeout) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return std::nullopt;
    return x11DisplayProblem(timeout);
}

StartupFatalGuard::StartupFatalGuard() {
    previousHandler = qInstallMessageHandler(exitOnFatal);
}

StartupFatalGuard::~StartupFatalGuard() {
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

} // namespace pellory
