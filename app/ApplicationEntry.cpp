/*
 * Hands a start over to the instance that already runs, or becomes that instance and enters the
 * event loop. The gate is asked before any display or Qt work, so a second start needs no display.
 * When the lock was won instead, the gate stays in scope until the loop returns, and the instance
 * opens its socket under it.
 */
#include "app/ApplicationEntry.h"

#include "app/channel/CommandForwarding.h"
#include "app/DisplayAccess.h"
#include "app/Instance.h"
#include "app/channel/InstanceGate.h"
#include "app/TerminationSignals.h"

#include <QApplication>
#include <optional>

namespace pellory {

namespace {

using namespace std::chrono_literals;

// Instances started together queue on the lock, each for a few seconds at most.
constexpr auto lockPatience = 120s;

} // namespace

int runApplication(int argc, char** argv, const std::function<void(Instance&)>& startInterface) {
    QString error;
    const std::optional<RuntimePaths> paths = userRuntimePaths(&error);
    if (!paths)
        return fail(error);
    InstanceGate gate(*paths);
    const InstanceGate::Outcome outcome = gate.sendOrLock({}, 10s, lockPatience);
    switch (outcome.kind) {
    case InstanceGate::Outcome::Kind::replied:
        printReply(outcome.reply);
        return outcome.reply.status; // the running instance shows itself
    case InstanceGate::Outcome::Kind::failed:
        return fail(outcome.error);
    case InstanceGate::Outcome::Kind::locked:
        break;
    }

    if (const std::optional<QString> problem = displayProblem())
        return fail(*problem);
    // Both guards are there for the QApplication constructor alone: a fatal message in it exits
    // with status 1, and variables set for it are gone before the instance can launch an app.
    std::optional<StartupFatalGuard> startup(std::in_place);
    std::optional<QtPlatformEnvironment> qtPlatform(std::in_place);
    QApplication application(argc, argv);
    qtPlatform.reset();
    startup.reset();
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals();
    Instance instance;
    if (!instance.listen(paths->socketFile, &error))
        return fail(QStringLiteral("could not listen on %1: %2").arg(paths->socketFile, error));
    // Comes after listen succeeded, so the announced path already takes connections.
    gate.announce(paths->socketFile);
    if (startInterface)
        startInterface(instance);
    return QApplication::exec();
}

} // namespace pellory
