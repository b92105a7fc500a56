#include "app/CommandLine.h"
#include "app/DataDirectory.h"
#include "app/InertPlatform.h"
#include "app/ListCommand.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "platform/qt/QtScheduler.h"
#include "platform/qt/SystemClock.h"
#include "store/WorkspaceStore.h"

#include <QCoreApplication>
#include <iostream>

namespace {

using namespace pellory;

// Commands run in-process without a display connection: the store gets the
// real clock, scheduler and login item, and inert stand-ins for everything
// that would touch X, grab keys or listen on a bus.
int runCommand(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    SystemClock clock;
    QtScheduler scheduler;
    XdgAutostartLoginItem loginItem;
    InertPlatform inert;
    const StoreOpener openStore = [&] {
        return std::make_unique<WorkspaceStore>(StoreEnvironment{
            applicationSupportDirectory(), clock, scheduler, inert.screens, inert.sleepWake, inert.hotkeys,
            loginItem, inert.windows, inert.launcher, inert.scripts, inert.analytics});
    };

    CommandLine commandLine(QStringLiteral("pellory"), QStringLiteral(PELLORY_VERSION));
    commandLine.addCommand(listCommand(openStore));
    return commandLine.run(QCoreApplication::arguments().mid(1), std::cout, std::cerr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        return runCommand(argc, argv);
    std::cerr << "pellory: the tray application is not yet available; see pellory --help\n";
    return 1;
}
