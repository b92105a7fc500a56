/*
 * Checks the workspace editor against a real store: which boxes and rows it shows, and how edits
 * travel in both directions. A test starts the store with sample workspaces, builds a DetailView
 * for one of their ids, then clicks or types and reads the result back from the store and the
 * saved file. Other tests change the store or the screens first and look at what the view shows.
 * Small tables cover the static label helpers and the limit on window rows.
 */
#include "app/ui/DetailView.h"

#include "app/ui/AutomationTriggerRow.h"
#include "app/ui/DisplayLayoutRow.h"
#include "app/ui/Switch.h"
#include "app/ui/Theme.h"
#include "tests/unit/ui/CaseName.h"
#include "tests/unit/ui/UiStoreFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace pellory::test {
namespace {

class DetailViewTest : public UiStoreFixture {
protected:
    // Being a member of the derived fixture, the view is destroyed before the base fixture's
    // members, among them the store it works on.
    std::unique_ptr<DetailView> view;

    // The store has to exist before the view, which receives it through the context. Screens that
    // matter to a test should be set up before this call.
    void open(const WorkspaceState& state) {
        startStore({state});
        view = std::make_unique<DetailView>(state.id, ViewContext{*store, screens, time});
    }

    /** Screens that match sampleWorkspace()'s two 1920 × 1080 displays. */
    void connectSampleScreens() {
        // The second screen starts at x = 1920, directly to the right of the first.
        screens.screenList = {{1001u, QStringLiteral("DELL U2720Q"), QRectF(0, 0, 1920, 1080), 1.0},
                              {7u, QStringLiteral("HDMI-1"), QRectF(1920, 0, 1920, 1080), 1.0}};
    }
};

TEST_F(DetailViewTest, EmptyWorkspaceShowsPlaceholdersAndNoCloseBox) {
    // Zero removes only the windows; the sample still has apps to launch and to close, so those
    // lists are cleared by hand.
    WorkspaceState state = sampleWorkspace(QStringLiteral("Bare"), 0);
    state.launches.clear();
    state.closedBundleIdentifiers.clear();
    open(state);
    const QStringList titles = view->groupTitles();
    // The launch and window boxes stay with a count of 0, while the box for apps to close is left
    // out altogether.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("APPS TO LAUNCH (0)"),
                                   QStringLiteral("WINDOW POSITIONS (0)"), QStringLiteral("DISPLAY LAYOUT"),
                                   QStringLiteral("AUTOMATION TRIGGERS"), QStringLiteral("DANGER ZONE")}));
    QStringList texts;
    // The placeholders are searched for among all labels below the content widget, so their place
    // is not checked.
    for (const QLabel* label : view->contentWidget()->findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("No apps captured")));
    EXPECT_TRUE(texts.contains(QStringLiteral("No window positions captured")));
}

TEST_F(DetailViewTest, FullWorkspaceShowsEveryBoxInOrder) {
    open(sampleWorkspace(QStringLiteral("Desk"), 3));
    // Comparing whole lists checks the order of the boxes as well as their presence.
    EXPECT_EQ(view->groupTitles(),
              (QStringList{QStringLiteral("APPS TO LAUNCH (2)"), QStringLiteral("APPS TO CLOSE (1)"),
                           QStringLiteral("WINDOW POSITIONS (3)"), QStringLiteral("DISPLAY LAYOUT"),
                           QStringLiteral("AUTOMATION TRIGGERS"), QStringLiteral("DANGER ZONE")}));
    EXPECT_EQ(view->nameField()->text(), QStringLiteral("Desk"));
}

// A number of captured windows, the rows shown for them and the line below the rows.
struct OverflowCase {
    const char* name;
    int windows;
    int rows;
    const char* overflow; // nullptr: no line
};

class WindowOverflow : public DetailViewTest, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(WindowOverflow, ShowsTenRowsThenCountsTheRest) {
    const OverflowCase& c = GetParam();
    open(sampleWorkspace(QStringLiteral("Many"), c.windows));
    EXPECT_EQ(view->windowRowTexts().size(), c.rows);
    EXPECT_EQ(view->overflowText(),
              c.overflow ? std::optional<QString>(QString::fromLatin1(c.overflow)) : std::nullopt);
}

// At most ten rows are shown. Twelve windows give ten rows and "+ 2 more" (12 - 10), while exactly
// ten must not produce a "+ 0 more" line.
INSTANTIATE_TEST_SUITE_P(Cases, WindowOverflow,
                         ::testing::Values(OverflowCase{"Twelve", 12, 10, "+ 2 more"},
                                           OverflowCase{"ExactlyTen", 10, 10, nullptr},
                                           OverflowCase{"Eleven", 11, 10, "+ 1 more"},
                                           OverflowCase{"One", 1, 1, nullptr}),
                         CaseName());

TEST_F(DetailViewTest, WindowRowShowsKnownDisplayNameAndTruncatedSize) {
    WorkspaceState state = sampleWorkspace(QStringLiteral("Sizes"), 2);
    // Rounding would turn this into 1440×900; the row must cut the fractions off and show
    // 1439×899.
    state.windows[0].frame = {0, 0, 1439.5, 899.99};
    state.windows[0].displayID = 1001u;
    state.windows[1].frame = {0, 0, 640, 480};
    state.windows[1].displayID = 55u; // not among the saved displays
    open(state);
    // For an unknown display the name is dropped along with its separator, so the second row has
    // two parts instead of three.
    EXPECT_EQ(view->windowRowTexts(), (QStringList{QStringLiteral("Firefox|DELL U2720Q|1439×899"),
                                                   QStringLiteral("Terminal|640×480")}));
}

TEST_F(DetailViewTest, CurrentRowShowsMatchOrDifferent) {
    connectSampleScreens();
    open(sampleWorkspace(QStringLiteral("Desk")));
    // Row 0 is the saved layout, which never gets a badge here; row 1 is the current one, judged
    // against it.
    QList<DisplayLayoutRow*> rows = view->displayLayoutRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->badgeText(), std::nullopt);
    EXPECT_EQ(rows[1]->badgeText(), QStringLiteral("Match"));
    EXPECT_EQ(rows[0]->chipTexts(),
              (QStringList{QStringLiteral("DELL U2720Q 1920×1080"), QStringLiteral("HDMI-1 1920×1080")}));

    screens.screenList.pop_back();
    view->hide();
    view->show(); // the current layout is read again when the editor is shown
    // The rows are fetched again because the earlier pointers may belong to rows that were
    // replaced.
    rows = view->displayLayoutRows();
    ASSERT_EQ(rows.size(), 2);
    // One connected screen is left against two saved ones.
    EXPECT_EQ(rows[1]->badgeText(), QStringLiteral("Different"));
}

// A display's name and size with the short label expected for it.
struct LabelCase {
    const char* name;
    const char* displayName;
    double width;
    double height;
    const char* label;
};

class ShortDisplayLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ShortDisplayLabel, KeepsTwoWordsAndTruncatedSize) {
    const LabelCase& c = GetParam();
    DisplayDescriptor display;
    display.name = QString::fromUtf8(c.displayName);
    display.width = c.width;
    display.height = c.height;
    EXPECT_EQ(DisplayLayoutRow::shortDisplayLabel(display), QString::fromUtf8(c.label));
}

// The name is split at single spaces and its first two pieces are kept. "Dell  U2720Q" gives
// "Dell", an empty piece and "U2720Q", so the label keeps "Dell" and the empty piece, which shows
// as two spaces before the size. Sizes are cut, not rounded: 2560.9 becomes 2560.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortDisplayLabel,
    ::testing::Values(LabelCase{"ThreeWords", "Office Screen Left", 1920, 1080, "Office Screen 1920×1080"},
                      LabelCase{"OneWord", "HDMI-1", 2560.9, 1440.2, "HDMI-1 2560×1440"},
                      LabelCase{"DoubleSpaceKeepsEmptyPiece", "Dell  U2720Q", 3840, 2160, "Dell  3840×2160"}),
    CaseName());

struct ClosedCase {
    const char* name;
    const char* identifier;
    const char* label;
};

class ClosedAppLabel : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedAppLabel, ShowsPartAfterLastDot) {
    EXPECT_EQ(DetailView::closedAppLabel(QString::fromLatin1(GetParam().identifier)),
              QString::fromLatin1(GetParam().label));
}

// Without a dot the whole identifier is the label; with a dot at the very end nothing follows it
// and the label is empty.
INSTANTIATE_TEST_SUITE_P(Cases, ClosedAppLabel,
                         ::testing::Values(ClosedCase{"ThreeParts", "org.gnome.Nautilus", "Nautilus"},
                                           ClosedCase{"NoDot", "xterm", "xterm"},
                                           ClosedCase{"TrailingDot", "odd.", ""}),
                         CaseName());

TEST_F(DetailViewTest, PausedAutomationDisablesEveryTrigger) {
    open(sampleWorkspace(QStringLiteral("Desk"))); // wakeFromSleep enabled
    EXPECT_FALSE(view->isShowingPausedNotice());
    // Rows have a fixed order, and index 3 is the wake-from-sleep trigger; the next check guards
    // that assumption.
    AutomationTriggerRow* wake = view->triggerRows().at(3);
    EXPECT_EQ(wake->kind(), AutomationTriggerKind::wakeFromSleep);
    EXPECT_EQ(wake->symbolColor(), Theme::primaryText());
    ASSERT_NE(wake->behaviorMenu(), nullptr);
    EXPECT_TRUE(wake->behaviorMenu()->isEnabled());

    store->setAutomationEnabled(false);
    EXPECT_TRUE(view->isShowingPausedNotice());
    // The rows are read anew after the switch, so the checks below see the state the store change
    // led to.
    const QList<AutomationTriggerRow*> rows = view->triggerRows();
    ASSERT_EQ(rows.size(), 4);
    for (const AutomationTriggerRow* row : rows) {
        EXPECT_FALSE(row->toggle()->isEnabled());
        EXPECT_EQ(row->symbolColor(), Theme::secondaryText());
        // A row whose rule is off has no menu at all, so the pointer can be null.
        if (row->behaviorMenu()) {
            EXPECT_FALSE(row->behaviorMenu()->isEnabled());
        }
    }
}

TEST_F(DetailViewTest, BehaviourMenuOnlyForEnabledRules) {
    open(sampleWorkspace(QStringLiteral("Desk")));
    const QList<AutomationTriggerRow*> rows = view->triggerRows();
    ASSERT_EQ(rows.size(), 4);
    // The first rule is off in the sample, and such a row offers no choice of behaviour.
    EXPECT_EQ(rows[0]->behaviorMenu(), nullptr);
    EXPECT_FALSE(rows[0]->toggle()->isChecked());
    ASSERT_NE(rows[3]->behaviorMenu(), nullptr);
    EXPECT_EQ(rows[3]->behaviorMenu()->text(), QStringLiteral("Full"));
    // One entry for each behaviour to choose from; another test relies on index 1 being the
    // layout-only one.
    EXPECT_EQ(rows[3]->behaviorMenu()->menu()->actions().size(), 3);
}

TEST_F(DetailViewTest, TriggerSwitchAndMenuChangeTheRule) {
    std::vector<WorkspaceState> states = numbered(2);
    startStore(states);
    // The view edits the second workspace, so a change that wrongly went to the first would be
    // noticed.
    view = std::make_unique<DetailView>(states[1].id, ViewContext{*store, screens, time});
    const QList<AutomationTriggerRow*> rows = view->triggerRows();
    rows[2]->toggle()->click();
    const WorkspaceState& edited = store->states()[1];
    EXPECT_TRUE(store->automationRule(edited, AutomationTriggerKind::matchingDisplayLayout).isEnabled);
    // The same rule of the other workspace must stay off.
    EXPECT_FALSE(
        store->automationRule(store->states()[0], AutomationTriggerKind::matchingDisplayLayout).isEnabled);
    // Entry 1 selects the layout-only behaviour, which the button later shows as "Layout".
    rows[3]->behaviorMenu()->menu()->actions().at(1)->trigger();
    EXPECT_EQ(store->automationRule(store->states()[1], AutomationTriggerKind::wakeFromSleep).behavior,
              RestoreBehavior::layoutOnly);
    EXPECT_EQ(store->automationRule(store->states()[0], AutomationTriggerKind::wakeFromSleep).behavior,
              RestoreBehavior::full);
    // The rows are rebuilt from the stored record: the menu now shows the new behaviour.
    ASSERT_NE(view->triggerRows().at(2)->behaviorMenu(), nullptr);
    EXPECT_EQ(view->triggerRows().at(3)->behaviorMenu()->text(), QStringLiteral("Layout"));
}

TEST_F(DetailViewTest, RestoreButtonRestoresInFull) {
    open(sampleWorkspace(QStringLiteral("Desk")));
    // The button is found by its object name, so renaming that object breaks this test.
    auto* restore = view->findChild<QAbstractButton*>(QStringLiteral("restoreButton"));
    ASSERT_NE(restore, nullptr);
    restore->click();
    EXPECT_EQ(restoreCount(), 1);
    EXPECT_EQ(store->statusMessage(), QStringLiteral("Restored Desk."));
}

TEST_F(DetailViewTest, EveryKeystrokeOfTheNameIsSaved) {
    open(sampleWorkspace(QStringLiteral("Desk")));
    view->show();
    // Moves the clock on, so that the updatedAt check below can tell an edit from the time of
    // creation.
    time.advance(std::chrono::seconds(90));
    int changes = 0;
    QObject::connect(store.get(), &WorkspaceStore::statesChanged, view.get(), [&] { ++changes; });
    QLineEdit* field = view->nameField();
    field->setFocus();
    // Moves the cursor to the end without selecting, so that Backspace removes only the "k".
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(store->states().front().name, QStringLiteral("Des"));
    // The file is read after the first key press, so saving may not wait until editing is
    // finished.
    EXPECT_TRUE(savedStates().contains("\"Des\""));
    QTest::keyClicks(field, QStringLiteral("ktop"));
    // One Backspace and the four letters of "ktop" make five changes, one for each key.
    EXPECT_EQ(changes, 5);
    const WorkspaceState saved = store->states().front();
    EXPECT_EQ(saved.name, QStringLiteral("Desktop"));
    EXPECT_EQ(saved.updatedAt, time.now());
    EXPECT_TRUE(savedStates().contains("\"Desktop\""));

    field->clear();
    EXPECT_EQ(store->states().front().name, QString()) << "an empty name is saved as empty";
}

TEST_F(DetailViewTest, NameFollowsTheStoreWithoutSaving) {
    open(sampleWorkspace(QStringLiteral("Desk")));
    const QByteArray before = savedStates();
    WorkspaceState renamed = store->states().front();
    renamed.name = QStringLiteral("Elsewhere");
    // This changes the list but must leave the file alone. If the field took its new text for
    // typing, it would save and the comparison below would fail.
    store->replaceState(renamed);
    EXPECT_EQ(view->nameField()->text(), QStringLiteral("Elsewhere"));
    EXPECT_EQ(savedStates(), before) << "a sync must not write the file";
}

TEST_F(DetailViewTest, DeleteAsksFirst) {
    std::vector<WorkspaceState> states = numbered(2);
    startStore(states);
    view = std::make_unique<DetailView>(states[1].id, ViewContext{*store, screens, time});
    // The callback captures this by reference, so the test can change the answer after it has been
    // installed.
    bool answer = false;
    int asked = 0;
    view->setDeleteConfirmation([&] {
        ++asked;
        return answer;
    });
    view->requestDelete();
    EXPECT_EQ(asked, 1);
    // The question was answered with no, so both workspaces remain.
    EXPECT_EQ(store->states().size(), 2u);

    answer = true;
    view->requestDelete();
    ASSERT_EQ(store->states().size(), 1u);
    EXPECT_EQ(store->states().front().name, QStringLiteral("W1"));
    // The view itself was never shown, so isVisible() would be false in any case. isVisibleTo()
    // asks whether the content would appear along with its view.
    EXPECT_FALSE(view->contentWidget()->isVisibleTo(view.get())) << "a deleted workspace shows nothing";
}

} // namespace
} // namespace pellory::test
