/*
 * Drives the tray application through its real windows on the offscreen platform, over a store
 * built on fakes. Each test calls startStore() before it builds the application, because
 * ViewContext dereferences `store`. Clicks and visibility are then checked directly, without
 * running an event loop.
 */
#include "app/ui/TrayApplication.h"

#include "app/ui/MainWindow.h"
#include "app/ui/MenuBarPanel.h"
#include "tests/fakes/FakeOwnWindows.h"
#include "tests/unit/ui/UiStoreFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>

namespace pellory::test {
namespace {

class TrayApplicationTest : public UiStoreFixture {
protected:
    // The flag is static in QApplication and outlives a test, so it goes back to Qt's default;
    // otherwise a value set in one test would be what the next one starts from.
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
    // Closing has to leave the object alive: `first` is used again after the second click.
    first->close();
    settings->click();
    EXPECT_EQ(application.mainWindow(), first) << "one main window, reopened";
    EXPECT_TRUE(first->isVisible());
    // Comparing pointers would miss a second window created beside the first, so the top-level
    // widgets are counted too.
    int mainWindows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        mainWindows += qobject_cast<MainWindow*>(widget) ? 1 : 0;
    EXPECT_EQ(mainWindows, 1);
}

TEST_F(TrayApplicationTest, WhereTheTrayDoesNotSayTheIconsPlaceThePanelOpensAtThePointer) {
    startStore(numbered(2));
    FakeOwnWindows session;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    session.pointer = QPoint(screen.center().x(), screen.top() + 40);
    TrayApplication application(ViewContext{*store, screens, time, std::nullopt, &session});
    application.togglePanel();
    MenuBarPanel* panel = application.panel();
    ASSERT_TRUE(panel->isVisible());
    // Just under the pointer, centred on it.
    EXPECT_EQ(panel->x() + panel->width() / 2, session.pointer->x());
    // The gap may be 1 to 10 pixels: with the pointer at y = 40, the panel's top may lie at 41 to
    // 50.
    EXPECT_GT(panel->y(), session.pointer->y());
    EXPECT_LE(panel->y(), session.pointer->y() + 10);
}

} // namespace
} // namespace pellory::test
