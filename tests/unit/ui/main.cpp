#include "app/ui/DarkAppearance.h"
#include "tests/unit/ui/ScreenshotScenes.h"

#include <QApplication>
#include <cstring>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Hidden: `--screenshot-scene NAME OUT.png` draws one scene on the display in use and saves it.
    if (argc == 4 && std::strcmp(argv[1], "--screenshot-scene") == 0) {
        int qtArgc = 1;
        QApplication application(qtArgc, argv);
        pellory::applyDarkAppearance(application);
        return pellory::test::runScreenshotScene(QString::fromLocal8Bit(argv[2]),
                                                 QString::fromLocal8Bit(argv[3]));
    }
    // Widget tests need no display; a caller may still pick another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    pellory::applyDarkAppearance(application);
    return RUN_ALL_TESTS();
}
