#include "app/ApplicationEntry.h"
#include "app/CommandEntry.h"
#include "app/Instance.h"
#include "app/ui/DarkAppearance.h"
#include "app/ui/TrayApplication.h"
#include "platform/AppId.h"
#include "platform/x11/gui/X11QtParts.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

int main(int argc, char** argv) {
    using namespace pellory;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    if (!arguments.isEmpty()) {
        // A command that needs Qt's GUI (see runCommandLine) comes here.
        const CommandGui gui{[](int& count, char** values) -> std::unique_ptr<QCoreApplication> {
                                 return std::make_unique<QGuiApplication>(count, values);
                             },
                             [] { return std::make_unique<X11QtParts>(); }};
        return runCommandLine(argc, argv, arguments, &gui);
    }
    return runApplication(argc, argv, [](Instance& instance) {
        // Desktops match windows to the installed menu entry and its icon by this name: the Wayland
        // app id, and on X11 the WM_CLASS class, which Qt takes from the application name (the
        // instance stays the binary's name). GNOME wants it to be the D-Bus name and AppStream id as
        // well, and Pellory names its own windows by it, installed or not. Set before the first window,
        // which fixes the class. The icon is found only once installed, a build tree shows the
        // desktop's default.
        QCoreApplication::setApplicationName(appId());
        QGuiApplication::setDesktopFileName(appId());
        QApplication::setWindowIcon(QIcon::fromTheme(appId()));
        applyDarkAppearance(*qApp);
        auto* tray =
            new TrayApplication(ViewContext{instance.store(), instance.screens(), instance.clock(),
                                            instance.noBackend(), &instance.ownWindows()},
                                &instance);
        QObject::connect(&instance, &Instance::showRequested, tray, &TrayApplication::openMainWindow);
        tray->start();
    });
}
