#include "app/CommandEntry.h"

#include "app/channel/CommandForwarding.h"
#include "app/channel/InstanceGate.h"
#include "app/commandline/CommandLine.h"
#include "app/commandline/StoreCommands.h"
#include "app/DataDirectory.h"
#include "app/DelayedWork.h"
#include "app/DesktopPlatform.h"
#include "app/DesktopSession.h"
#include "app/SiblingProgram.h"
#include "app/DisplayAccess.h"
#include "platform/x11/X11ServerScreenSource.h"
#include "store/WorkspaceStore.h"
#include "workspace/WorkspaceRestoreService.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <iostream>
#include <memory>
#include <optional>

namespace pellory {

namespace {

/** Whether the command needs Qt's GUI: X11 screens whose scale a Qt variable sets. */
bool needsQtScreens(const QStringList& arguments) {
    return commandNeedsWindowControl(arguments.front()) && !isWaylandSession(SessionEnvironment::current()) &&
           !X11ServerScreenSource::describesQtScreens();
}

/** Runs the command here; the caller holds the lock. */
int runInProcess(int argc, char** argv, const QStringList& arguments, const CommandGui* gui) {
    const bool desktop = commandNeedsWindowControl(arguments.front());
    // The KWin backend keeps connections of its own, and other Wayland sessions have no backend.
    // On X11 a command reads the screens once, straight from the server: Qt's GUI, whose start-up
    // costs more than the command's work, only when a Qt variable sets their scale.
    const bool x11 = desktop && !isWaylandSession(SessionEnvironment::current());
    const bool qtScreens = gui && needsQtScreens(arguments);
    if (x11 && qEnvironmentVariableIsEmpty("DISPLAY"))
        return fail(QStringLiteral("%1 needs the X display, and DISPLAY is not set").arg(arguments.front()));
    if (x11) {
        if (const std::optional<QString> problem = displayProblem())
            return fail(QStringLiteral("%1 needs the X display: %2").arg(arguments.front(), *problem));
    }
    std::optional<StartupFatalGuard> startup(std::in_place);
    std::optional<QtPlatformEnvironment> qtPlatform(std::in_place);
    std::unique_ptr<QCoreApplication> application =
        qtScreens ? gui->application(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    qtPlatform.reset();
    startup.reset();

    DesktopPlatform platform(desktop ? DesktopPlatform::Use::desktopCommand : DesktopPlatform::Use::fileCommand,
                             qtScreens ? gui->x11Parts() : nullptr);
    // Before the store opens: a session nothing serves must not read or write a file.
    if (const std::optional<QString> reason = platform.windowControlUnavailable())
        return fail(windowControlUnavailableMessage(*reason));
    const QString supportDirectory = applicationSupportDirectory();
    LazyStore store([&] { return std::make_unique<WorkspaceStore>(platform.environment(supportDirectory)); });
    const CommandLine commandLine = makeCommandLine(store.access(), [&](std::ostream& err) -> ScreenSource* {
        if (!desktop) {
            err << "pellory: no display\n";
            return nullptr;
        }
        return &platform.screens();
    });
    // A restore's problems are printed below as the command's own; the log
    // would say them twice. What the backends note on the way (a window sent
    // its frame twice) is for QT_LOGGING_RULES to bring back, not for the
    // person reading the command's output.
    QLoggingCategory::setFilterRules(QStringLiteral("pellory.restore.warning=false\npellory.*.debug=false"));
    int status = commandLine.run(arguments, std::cout, std::cerr);
    if (WorkspaceStore* opened = store.opened()) {
        // The store must stay (and the lock be held) until its windows are placed.
        // The store opens with the command, so every restore it started counts.
        bool settled = false;
        whenRestoresSettled(opened->restoreService(), 0, application.get(), [&](const QStringList& problems) {
            if (!problems.isEmpty()) {
                std::cerr << problemLines(problems).toStdString() << std::flush;
                status = CommandLine::failure;
            }
            settled = true;
            QCoreApplication::quit();
        });
        if (!settled)
            QCoreApplication::exec();
    }
    // The process ends with the command: taking the application down would only
    // cost time, and on the desktop much of it, since Qt's font database reads
    // fontconfig's whole configuration as it is destroyed (a command draws no text).
    if (desktop)
        (void)application.release();
    return status;
}

} // namespace

int runCommandLine(int argc, char** argv, const QStringList& arguments, const CommandGui* gui) {
    if (answersByItself(arguments)) {
        const CommandLine commandLine = makeCommandLine({}, {});
        return commandLine.run(arguments, std::cout, std::cerr);
    }
    QString error;
    const std::optional<RuntimePaths> paths = userRuntimePaths(&error);
    if (!paths)
        return fail(error);
    InstanceGate gate(*paths);
    if (const std::optional<int> status = offerToInstance(gate, arguments))
        return *status;
    if (!gui && needsQtScreens(arguments)) {
        // pellory-desktop takes the lock again and reads the screens through Qt.
        gate.unlock();
        return becomeSiblingProgram(QStringLiteral("pellory-desktop"), argv);
    }
    return runInProcess(argc, argv, arguments, gui);
}

} // namespace pellory
