/*
 * Checks the main window as a whole: its permission group, the workspace list with its selection,
 * the editor beside it and the two switches. A test sets up the faked system state, opens the
 * window on a started store and then acts either on the window or on the store. The other side
 * must follow, so most tests compare the window's rows and detail view with the store's own state.
 * Permissions are read while opening and on each refresh, so they have to be set beforehand.
 */
#include "app/ui/MainWindow.h"

#include "app/ui/DetailView.h"
#include "app/ui/PermissionStatusRow.h"
#include "app/ui/SecondaryButton.h"
#include "app/ui/SidebarRow.h"
#include "app/ui/Switch.h"
#include "app/ui/Theme.h"
#include "observers/PermissionMonitor.h"
#include "tests/unit/ui/UiStoreFixture.h"

#include <QAbstractButton>

namespace pellory::test {
namespace {

class MainWindowTest : public UiStoreFixture {
protected:
    // Destroyed before the base fixture's members, and so before the store it displays.
    std::unique_ptr<MainWindow> window;
    int settingsOpened = 0;

    void open(const std::vector<WorkspaceState>& states) {
        startStore(states);
        // Replaces the action with a counter, so that no real settings are opened. The monitor
        // belongs to the store, so this can only follow startStore().
        store->permissionMonitor().openAutomationSettings = [this] { ++settingsOpened; };
        window = std::make_unique<MainWindow>(ViewContext{*store, screens, time});
        window->show();
    }

    // Names in list order, with "*" behind a selected row. One comparison thus checks order, names
    // and selection.
    QStringList rowNames() const {
        QStringList names;
        for (const SidebarRow* row : window->sidebarRows())
            names.append(row->state().name + (row->isSelected() ? QStringLiteral("*") : QString()));
        return names;
    }

    // Returns nullptr if no row has exactly this title, which some tests use to show that a row is
    // absent.
    PermissionStatusRow* permissionRow(const QString& title) const {
        for (PermissionStatusRow* row : window->permissionRows()) {
            if (row->title() == title)
                return row;
        }
        return nullptr;
    }
};

TEST_F(MainWindowTest, WindowBasics) {
    open({});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pellory"));
    EXPECT_EQ(window->minimumSize(), QSize(980, 700));
    EXPECT_TRUE(window->isShowingPlaceholder());
}

TEST_F(MainWindowTest, EverythingGrantedStartsClosedWithoutChromeRow) {
    browserAccess.accessByBrowser[QStringLiteral("firefox-esr")] = BrowserAccess::readable;
    open(numbered(1));
    EXPECT_TRUE(window->allPermissionsGranted());
    // With nothing left to grant, the group starts collapsed.
    EXPECT_FALSE(window->permissionsExpanded());
    EXPECT_NE(permissionRow(QStringLiteral("Firefox Control")), nullptr);
    // No access was set for Chrome, and its row is left out. Firefox keeps its row even when it is
    // not installed.
    EXPECT_EQ(permissionRow(QStringLiteral("Chrome Control")), nullptr);
}

TEST_F(MainWindowTest, DeniedBrowserOpensSettingsInsteadOfAsking) {
    browserAccess.accessByBrowser[QStringLiteral("firefox-esr")] = BrowserAccess::unreadable;
    open(numbered(1));
    EXPECT_TRUE(window->permissionsExpanded());
    PermissionStatusRow* firefox = permissionRow(QStringLiteral("Firefox Control"));
    ASSERT_NE(firefox, nullptr);
    EXPECT_EQ(firefox->statusLabel(), QStringLiteral("Denied"));
    EXPECT_EQ(firefox->actionButton()->text(), QStringLiteral("Open Settings"));
    firefox->actionButton()->click();
    EXPECT_EQ(settingsOpened, 1);
    // The click must lead to the settings and not start the browser, so no launcher call may
    // mention it.
    EXPECT_TRUE(launcher.calls.isEmpty() || !launcher.calls.join(u' ').contains(QStringLiteral("firefox")));
}

TEST_F(MainWindowTest, MissingBrowserButtonIsDisabled) {
    open(numbered(1));
    PermissionStatusRow* firefox = permissionRow(QStringLiteral("Firefox Control"));
    ASSERT_NE(firefox, nullptr);
    // Without an entry in accessByBrowser the browser counts as not installed, and its button has
    // nothing to do.
    EXPECT_EQ(firefox->statusLabel(), QStringLiteral("Not Installed"));
    EXPECT_FALSE(firefox->actionButton()->isEnabled());
}

TEST_F(MainWindowTest, LastPermissionArrivingClosesTheGroup) {
    windowServer.trusted = false;
    browserAccess.accessByBrowser[QStringLiteral("firefox-esr")] = BrowserAccess::readable;
    open(numbered(1));
    EXPECT_TRUE(window->permissionsExpanded());
    PermissionStatusRow* accessibility = permissionRow(QStringLiteral("Accessibility"));
    ASSERT_NE(accessibility, nullptr);
    EXPECT_EQ(accessibility->actionButton()->text(), QStringLiteral("Enable"));
    // Trust is given before the click because the refresh happens within the click itself.
    windowServer.trusted = true;
    accessibility->actionButton()->click(); // asks, then refreshes: now trusted
    EXPECT_TRUE(window->allPermissionsGranted());
    EXPECT_FALSE(window->permissionsExpanded());
    // The row is looked up again, since the refresh may have replaced it.
    EXPECT_EQ(permissionRow(QStringLiteral("Accessibility"))->statusLabel(), QStringLiteral("Allowed"));

    windowServer.trusted = false;
    store->permissionMonitor().refresh();
    EXPECT_TRUE(window->permissionsExpanded()) << "losing a permission opens the group again";
}

TEST_F(MainWindowTest, RowsSelectionAndCounts) {
    std::vector<WorkspaceState> states = numbered(3, 1);
    // The second workspace gets no accent of its own and only one app, which prepares the checks
    // on row 1 below.
    states[1].accentHex.clear();
    states[1].launches.resize(1);
    open(states);
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("W1*"), QStringLiteral("W2"), QStringLiteral("W3")}));
    ASSERT_NE(window->detailView(), nullptr);
    EXPECT_EQ(window->detailView()->stateID(), states[0].id);

    const QList<SidebarRow*> rows = window->sidebarRows();
    // The counts have no singular form, so one app still reads "1 apps".
    EXPECT_EQ(rows[1]->countsText(), QStringLiteral("1 apps · 1 windows"));
    // An empty accent falls back to the theme's accent colour.
    EXPECT_EQ(rows[1]->accentColor(), Theme::accent());
    EXPECT_EQ(rows[0]->accentColor(), QColor(0x5B, 0x8C, 0xFF));
    EXPECT_TRUE(rows[0]->showsBolt());

    // Emits the signal directly, which avoids depending on mouse positions.
    Q_EMIT rows[2]->clicked();
    EXPECT_EQ(store->selectedStateID(), states[2].id);
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("W1"), QStringLiteral("W2"), QStringLiteral("W3*")}));
    EXPECT_EQ(window->detailView()->stateID(), states[2].id);
}

TEST_F(MainWindowTest, DeletingSeveralRowsDeletesEachDespiteShiftingPositions) {
    std::vector<WorkspaceState> states = numbered(4);
    open(states);
    store->setSelectedStateID(states[2].id);
    // Rows 0 and 2 are W1 and W3. Deleting by position one after the other would take W4 instead,
    // because the list moves up once W1 is gone. The selected W3 disappears too, so the selection
    // passes to W2, the first one left.
    window->deleteRows({0, 2});
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("W2*"), QStringLiteral("W4")}));
}

TEST_F(MainWindowTest, DeletingTheLastWorkspaceShowsThePlaceholder) {
    open(numbered(1));
    EXPECT_FALSE(window->isShowingPlaceholder());
    window->deleteRows({0});
    EXPECT_TRUE(rowNames().isEmpty());
    // With no workspace left to pass it to, the selection is cleared.
    EXPECT_EQ(store->selectedStateID(), std::nullopt);
    EXPECT_TRUE(window->isShowingPlaceholder());
}

TEST_F(MainWindowTest, SelectionRepairWhenTheListChanges) {
    std::vector<WorkspaceState> states = numbered(3);
    open(states);
    store->setSelectedStateID(states[1].id);
    // Another screen edits the list.
    WorkspaceState renamed = states[0];
    renamed.name = QStringLiteral("First");
    store->replaceState(renamed);
    EXPECT_EQ(store->selectedStateID(), states[1].id) << "a selection still in the list stays";

    store->setSelectedStateID(std::nullopt);
    // Putting the old record back changes the list, and that change is what makes the window
    // repair the missing selection.
    store->replaceState(states[0]);
    EXPECT_EQ(store->selectedStateID(), states[0].id) << "nothing selected: the first is selected";
}

TEST_F(MainWindowTest, CaptureCurrentCapturesNewSetupAndSelectsIt) {
    showDesktop();
    open({});
    auto* capture = window->findChild<QAbstractButton*>(QStringLiteral("captureCurrent"));
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->text(), QStringLiteral("Capture Current"));
    capture->click();
    ASSERT_EQ(store->states().size(), 1u);
    const WorkspaceState& captured = store->states().front();
    EXPECT_EQ(captured.name, QStringLiteral("New Setup"));
    // This is also the symbol IconProvider falls back to for unknown names.
    EXPECT_EQ(captured.icon, QStringLiteral("rectangle.3.group"));
    EXPECT_EQ(captured.accentHex, QStringLiteral("#5B8CFF"));
    // The new workspace is selected at once, and so the editor opens on it.
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("New Setup*")});
    ASSERT_NE(window->detailView(), nullptr);
    EXPECT_EQ(window->detailView()->stateID(), captured.id);
}

TEST_F(MainWindowTest, SwitchesWriteTheStore) {
    open({});
    EXPECT_TRUE(window->automationSwitch()->isChecked());
    window->automationSwitch()->click();
    EXPECT_FALSE(store->automationEnabled());
    // Now the other direction: a change made in the store must move the switch without a click.
    store->setAutomationEnabled(true);
    EXPECT_TRUE(window->automationSwitch()->isChecked());

    EXPECT_FALSE(window->launchAtLoginSwitch()->isChecked());
    window->launchAtLoginSwitch()->click();
    EXPECT_TRUE(store->launchAtLogin());
}

} // namespace
} // namespace pellory::test
