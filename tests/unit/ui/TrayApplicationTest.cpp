#include "app/ui/TrayApplication.h"

#include "app/ui/MainWindow.h"
#include "app/ui/MenuBarPanel.h"
#include "tests/unit/ui/UiStoreFixture.h"

#include <QAbstractButton>
#include <QApplication>

namespace pellory::test {
namespace {

class TrayApplicationTest : public UiStoreFixture {
protected:
    void TearDown() override { QApplication::setQuitOnLastWindowClosed(true); }
};

TEST_F(TrayApplicationTest, WithoutTrayTheMainWindowOpensAndClosingItQuits) {
    startStore(numbered(2));
    TrayApplication application(ViewContext{*store, screens, time});
    application.start(); // the offscreen platform has no system tray
    EXPECT_FALSE(application.hasTrayIcon());
    ASSERT_NE(application.mainWindow(), nullptr);
    EXPECT_TRUE(application.mainWindow()->isVisible());
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}

TEST_F(TrayApplicationTest, SettingsBringsTheSameWindowForward) {
    startStore(numbered(1));
    TrayApplication application(ViewContext{*store, screens, time});
    MainWindow* first = application.mainWindow();
    auto* settings = application.panel()->findChild<QAbstractButton*>(QStringLiteral("settingsButton"));
    ASSERT_NE(settings, nullptr);
    settings->click();
    EXPECT_TRUE(first->isVisible());
    first->close();
    settings->click();
    EXPECT_EQ(application.mainWindow(), first) << "one main window, reopened";
    EXPECT_TRUE(first->isVisible());
    int mainWindows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        mainWindows += qobject_cast<MainWindow*>(widget) ? 1 : 0;
    EXPECT_EQ(mainWindows, 1);
}

} // namespace
} // namespace pellory::test
