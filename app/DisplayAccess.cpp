/*
 * Prepares the environment and error handling for Qt's start on a display, and tells beforehand
 * whether an X display can be used. QtPlatformChoice works out the values from two variables, and
 * QtPlatformEnvironment sets them for as long as it lives. StartupFatalGuard turns a fatal Qt
 * message into a plain exit during its own lifetime.
 */
#include "app/DisplayAccess.h"

#include "platform/x11/X11DisplayProbe.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace pellory {

namespace {

// A single slot shared by the guard and its handler, so only one StartupFatalGuard may exist at a
// time.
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

QtPlatformChoice QtPlatformChoice::decide(const QByteArray& requested, const QByteArray& waylandDisplay) {
    QtPlatformChoice choice;
    if (requested.isEmpty())
        choice.platform = waylandDisplay.isEmpty() ? QByteArray("xcb") : QByteArray("wayland;xcb");
    // This applies to a platform the user requested too: with WAYLAND_DISPLAY set, a requested
    // "xcb" leaves platform empty but sets noXInput2, while a requested "wayland" sets neither.
    if (!waylandDisplay.isEmpty()) {
        for (const QByteArray& platform : candidates(requested, waylandDisplay))
            choice.noXInput2 = choice.noXInput2 || platform.startsWith("xcb");
    }
    return choice;
}

QList<QByteArray> QtPlatformChoice::candidates(const QByteArray& requested,
                                               const QByteArray& waylandDisplay) {
    const QByteArray effective =
        !requested.isEmpty() ? requested : (waylandDisplay.isEmpty() ? QByteArray("xcb") : "wayland;xcb");
    QList<QByteArray> platforms;
    // Blank entries drop out: " xcb; ;wayland" gives xcb and wayland, and ";" gives an empty list.
    for (const QByteArray& platform : effective.split(';')) {
        if (!platform.trimmed().isEmpty())
            platforms << platform.trimmed();
    }
    return platforms;
}

QtPlatformEnvironment::QtPlatformEnvironment() {
    const QtPlatformChoice choice =
        QtPlatformChoice::decide(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"));
    if (!choice.platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", choice.platform);
        m_set = true;
    }
    // A value already in the environment, even an empty one, stays and is not removed by the
    // destructor.
    if (choice.noXInput2 && !qEnvironmentVariableIsSet("QT_XCB_NO_XI2")) {
        qputenv("QT_XCB_NO_XI2", "1");
        m_noXi2 = true;
    }
}

QtPlatformEnvironment::~QtPlatformEnvironment() {
    // Qt read both when it connected; the apps a restore launches get the session's own.
    if (m_set)
        qunsetenv("QT_QPA_PLATFORM");
    if (m_noXi2)
        qunsetenv("QT_XCB_NO_XI2");
}

std::optional<QString> displayProblem(std::chrono::milliseconds timeout) {
    const QList<QByteArray> platforms =
        QtPlatformChoice::candidates(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"));
    // Only the first candidate counts: "wayland;xcb" returns without probing X, while an empty
    // list still goes to the probe.
    if (!platforms.isEmpty() && !platforms.front().startsWith("xcb"))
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
