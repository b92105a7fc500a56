#include "app/EntryPoints.h"
#include "app/Instance.h"
#include "app/ui/DarkAppearance.h"
#include "app/ui/TrayApplication.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    using namespace pellory;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    if (!arguments.isEmpty())
        return runCommandLine(argc, argv, arguments);
    return runApplication(argc, argv, [](Instance& instance) {
        applyDarkAppearance(*qApp);
        auto* tray = new TrayApplication(ViewContext{instance.store(), instance.screens(), instance.clock()},
                                         &instance);
        QObject::connect(&instance, &Instance::showRequested, tray, &TrayApplication::openMainWindow);
        tray->start();
    });
}
