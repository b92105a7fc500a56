#include "app/EntryPoints.h"
#include "app/Instance.h"
#include "app/ui/DarkAppearance.h"
#include "app/ui/TrayApplication.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

int main(int argc, char** argv) {
    using namespace pellory;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    if (!arguments.isEmpty())
        return runCommandLine(argc, argv, arguments);
    return runApplication(argc, argv, [](Instance& instance) {
        // Desktops match windows to the installed menu entry and its icon by this name; the icon is
        // found only once installed, a build tree shows the desktop's default.
        QGuiApplication::setDesktopFileName(QStringLiteral("pellory"));
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("pellory")));
        applyDarkAppearance(*qApp);
        auto* tray =
            new TrayApplication(ViewContext{instance.store(), instance.screens(), instance.clock(),
                                            instance.windowControlUnavailable(), &instance.ownWindows()},
                                &instance);
        QObject::connect(&instance, &Instance::showRequested, tray, &TrayApplication::openMainWindow);
        tray->start();
    });
}
