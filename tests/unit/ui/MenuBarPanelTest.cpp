/*
 * Drives the menu bar panel over a started store and checks that its cards, shortcuts and quick
 * capture row agree with the store's list. Tests start the store with a numbered list, build the
 * panel on it, then act through a key event, a click or a change to the store. Results are read
 * back from the store's status message, the fixture's restore count and the panel's own widgets.
 * Session placement runs against a fake that records requests, and the state cards are also
 * checked alone from a table of cases.
 */
#include "app/ui/MenuBarPanel.h"

#include "app/ui/CameraButton.h"
#include "app/ui/StateCard.h"
#include "tests/fakes/FakeOwnWindows.h"
#include "tests/unit/ui/CaseName.h"
#include "tests/unit/ui/UiStoreFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

namespace pellory::test {
namespace {

class MenuBarPanelTest : public UiStoreFixture {
protected:
    // Declared in the derived fixture, so it is destroyed before the base's store, on which it was
    // built.
    std::unique_ptr<MenuBarPanel> panel;

    // The store has to be started first, because the panel is built from a dereferenced store
    // pointer. Workspaces are named by position, W1 being the first, and later expectations rely
    // on that.
    void open(int workspaceCount) {
        startStore(numbered(workspaceCount));
        panel = std::make_unique<MenuBarPanel>(*store);
        panel->show();
    }

    /** Sends a key press to the panel's name field; true when the panel kept it. */
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
        // sendEvent delivers synchronously, so the event can live on the stack and its accepted
        // flag can be read straight afterwards.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        return QApplication::sendEvent(panel->nameField(), &event) && event.isAccepted();
    }
};

TEST_F(MenuBarPanelTest, EmptyListShowsEmptyStateAndCtrlOnePassesThrough) {
    open(0);
    EXPECT_TRUE(panel->isShowingEmptyState());
    EXPECT_TRUE(panel->cards().isEmpty());
    // The same shortcut is tried by two routes, straight into handleKey() and then through the
    // name field. With no card at position 1, neither may restore anything.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"));
    EXPECT_FALSE(panel->handleKey(event));
    press(Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"));
    EXPECT_EQ(restoreCount(), 0);
}

TEST_F(MenuBarPanelTest, EightWorkspacesShowFirstSixWithPositionHints) {
    open(8);
    EXPECT_FALSE(panel->isShowingEmptyState());
    const QList<StateCard*> cards = panel->cards();
    // Fatal on mismatch, because the checks below index cards 0 to 5.
    ASSERT_EQ(cards.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(cards[i]->state().name, QStringLiteral("W%1").arg(i + 1));
        // Hints count from one while the list counts from zero, so card 0 carries the hint for
        // position 1.
        EXPECT_EQ(cards[i]->cornerText(), MenuBarPanel::shortcutHint(i + 1));
    }
    EXPECT_EQ(MenuBarPanel::shortcutHint(3), QStringLiteral("Ctrl+3"));
    // Two columns, three rows.
    EXPECT_EQ(cards[0]->y(), cards[1]->y());
    EXPECT_LT(cards[0]->x(), cards[1]->x());
    EXPECT_GT(cards[2]->y(), cards[0]->y());
    EXPECT_GT(cards[4]->y(), cards[2]->y());
    // W7 is in the store but has no card, so its digit is declined instead of restoring a
    // workspace the panel does not show.
    QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::ControlModifier, QStringLiteral("7"));
    EXPECT_FALSE(panel->handleKey(seven));
    EXPECT_EQ(restoreCount(), 0);
}

struct KeyCase {
    const char* name;
    int workspaces;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* restored; // nullptr: passes through
};

class PanelKeys : public MenuBarPanelTest, public ::testing::WithParamInterface<KeyCase> {};

// Sends the key through the name field, the route a typed key takes. A restore count of 1 also
// rules out the field and the panel both acting on one press.
TEST_P(PanelKeys, CtrlDigitRestoresByPositionOnceOrPassesThrough) {
    const KeyCase& c = GetParam();
    open(c.workspaces);
    const QString textBefore = panel->nameField()->text();
    // Builds the text a real key press would carry: Key_2 minus Key_0 is 2, which gives "2". This
    // holds for the digit keys 0 to 9, which have consecutive codes.
    const QString digit = QString(QChar(u'0' + (c.key - Qt::Key_0)));
    const bool kept = press(c.key, c.modifiers, digit);
    if (c.restored) {
        EXPECT_EQ(restoreCount(), 1) << "a handled key is delivered once";
        EXPECT_EQ(store->statusMessage(),
                  QStringLiteral("Restored %1.").arg(QString::fromLatin1(c.restored)));
        EXPECT_EQ(analytics.signalsSent.back().parameters.value(QStringLiteral("behavior")),
                  QStringLiteral("Full Restore"));
        EXPECT_TRUE(kept);
        // A shortcut that restores must not also leave its digit in the field.
        EXPECT_EQ(panel->nameField()->text(), textBefore);
    } else {
        // The kept flag is not checked here, because a line edit may accept a key the panel passed
        // on, such as a plain 1 that it types.
        EXPECT_EQ(restoreCount(), 0);
    }
}

// The cases sit on both sides of the limits: with three workspaces Ctrl+4 passes, and with eight
// Ctrl+6 restores W6 while Ctrl+7 passes although W7 exists. Ctrl is required, but Alt, Meta or
// the keypad flag alongside it changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelKeys,
    ::testing::Values(KeyCase{"SecondOfThree", 3, Qt::Key_2, Qt::ControlModifier, "W2"},
                      KeyCase{"FourthOfThreePasses", 3, Qt::Key_4, Qt::ControlModifier, nullptr},
                      KeyCase{"SixthOfEight", 8, Qt::Key_6, Qt::ControlModifier, "W6"},
                      KeyCase{"SeventhOfEightPasses", 8, Qt::Key_7, Qt::ControlModifier, nullptr},
                      KeyCase{"ZeroPasses", 8, Qt::Key_0, Qt::ControlModifier, nullptr},
                      KeyCase{"OtherModifiersDoNotBlock", 3, Qt::Key_1,
                              Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, "W1"},
                      KeyCase{"KeypadDigit", 3, Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier, "W3"},
                      KeyCase{"WithoutCtrlPasses", 3, Qt::Key_1, Qt::NoModifier, nullptr}),
    CaseName());

TEST_F(MenuBarPanelTest, RestoreUsesListPositionNotShortcutNumber) {
    std::vector<WorkspaceState> states = numbered(3);
    // The numbers are crossed on purpose: W1 gets 2 and W2 gets 1. Ctrl+2 must still restore W2,
    // the second in the list, where a lookup by shortcutNumber would pick W1.
    states[0].shortcutNumber = 2;
    states[1].shortcutNumber = 1;
    startStore(states);
    // This panel is never shown, so handleKey() and card clicks work here without a visible
    // window.
    MenuBarPanel view(*store);
    QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::ControlModifier, QStringLiteral("2"));
    EXPECT_TRUE(view.handleKey(two));
    EXPECT_EQ(store->statusMessage(), QStringLiteral("Restored W2."));
    view.cards()[0]->click();
    EXPECT_EQ(store->statusMessage(), QStringLiteral("Restored W1."));
    EXPECT_EQ(restoreCount(), 2);
}

TEST_F(MenuBarPanelTest, DigitWithoutCtrlIsTypedIntoTheField) {
    open(3);
    panel->setShowingQuickCapture(true, false);
    QTest::keyClick(panel->nameField(), Qt::Key_2, Qt::NoModifier);
    EXPECT_EQ(panel->nameField()->text(), QStringLiteral("2"));
    EXPECT_EQ(restoreCount(), 0);
}

TEST_F(MenuBarPanelTest, CaptureButtonEnabledOnlyWithAName) {
    showDesktop();
    open(1);
    EXPECT_FALSE(panel->isShowingQuickCapture());
    panel->setShowingQuickCapture(true, false);
    EXPECT_TRUE(panel->nameField()->isVisible());
    EXPECT_FALSE(panel->captureButton()->isEnabled());
    EXPECT_DOUBLE_EQ(panel->captureButton()->drawnOpacity(), 0.5);
    // Clicking a disabled button has no effect in Qt, so the list stays at one workspace.
    panel->captureButton()->click();
    EXPECT_EQ(store->states().size(), 1u);

    // Two spaces are enough to enable the button: the test is for an empty field, not a blank one.
    QTest::keyClicks(panel->nameField(), QStringLiteral("  "));
    EXPECT_TRUE(panel->captureButton()->isEnabled());
    EXPECT_DOUBLE_EQ(panel->captureButton()->drawnOpacity(), 1.0);
    panel->captureButton()->click();
    ASSERT_EQ(store->states().size(), 2u) << store->captureError().value_or(QString()).toStdString();
    // A new capture goes to the front of the list, ahead of the workspace that was already there.
    const WorkspaceState& captured = store->states().front();
    EXPECT_EQ(captured.name, QStringLiteral("  ")) << "the name goes out untrimmed";
    EXPECT_EQ(captured.icon, QStringLiteral("rectangle.3.group"));
    EXPECT_EQ(captured.accentHex, QStringLiteral("#5B8CFF"));
    EXPECT_EQ(captured.notes, QString());
    EXPECT_EQ(panel->cards().size(), 2);
    // A successful capture clears the name and closes the row, and the cleared name disables the
    // button again.
    EXPECT_EQ(panel->quickCaptureName(), QString());
    EXPECT_FALSE(panel->isShowingQuickCapture());
    EXPECT_FALSE(panel->captureButton()->isEnabled());
}

TEST_F(MenuBarPanelTest, ReturnInTheFieldCapturesNothing) {
    showDesktop();
    open(1);
    panel->setShowingQuickCapture(true, false);
    QTest::keyClicks(panel->nameField(), QStringLiteral("Desk"));
    QTest::keyClick(panel->nameField(), Qt::Key_Return);
    // Return neither captures nor discards: the list keeps its one workspace and the typed name
    // stays.
    EXPECT_EQ(store->states().size(), 1u);
    EXPECT_EQ(panel->quickCaptureName(), QStringLiteral("Desk"));
}

TEST_F(MenuBarPanelTest, CardsFollowTheList) {
    open(1);
    ASSERT_EQ(panel->cards().size(), 1);
    // The change is made in the store alone. The checks follow with no wait, so the panel has to
    // be up to date by the time deleteState() returns.
    store->deleteState(store->states().front());
    EXPECT_TRUE(panel->cards().isEmpty());
    EXPECT_TRUE(panel->isShowingEmptyState());
}

TEST_F(MenuBarPanelTest, QuickCaptureRowGrowsThePanel) {
    open(2);
    const int closed = panel->height();
    panel->setShowingQuickCapture(true, false);
    // The height is read right after the call, so the growth has to be applied at once, while the
    // width stays fixed.
    EXPECT_GT(panel->height(), closed);
    EXPECT_EQ(panel->width(), MenuBarPanel::panelWidth);
}

/** The panel as a Wayland client shows it: the session places it, and it closes when it loses the keyboard.
 */
class SessionPlacedPanel : public MenuBarPanelTest {
protected:
    FakeOwnWindows session;
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    // Hides the base open(int). The panel is left unshown, so that placeThrough() is in effect
    // before the first popUp().
    void open() {
        startStore(numbered(2));
        panel = std::make_unique<MenuBarPanel>(*store);
        panel->placeThrough(session);
    }
};

TEST_F(SessionPlacedPanel, TheSessionPutsTheShownPanelBesideTheAnchor) {
    open();
    // A one-pixel anchor makes the sum below easy to follow. On an available area of 800 by 600 at
    // the origin it lies at (399, 299) and its bottom is also 299, so the expected top is 305.
    const QRect anchor(screen.center(), QSize(1, 1));
    panel->popUp(anchor);
    // The request may arrive after popUp() returns, so the test waits up to two seconds; the next
    // check then demands exactly one request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.placed.empty(); }, 2000)) << "never placed";
    ASSERT_EQ(session.placed.size(), 1u);
    const FakeOwnWindows::Placed& placed = session.placed.front();
    EXPECT_EQ(placed.title, panel->windowTitle());
    EXPECT_TRUE(placed.shown) << "asked before the window was on screen, where the session cannot find it";
    // Centred under the anchor, as the popup is placed by Qt.
    EXPECT_EQ(placed.topLeft,
              QPoint(anchor.center().x() - MenuBarPanel::panelWidth / 2, anchor.bottom() + 6));
    EXPECT_EQ(panel->windowType(), Qt::Tool) << "a Wayland client cannot show a parentless popup";

    // Shown again, placed again: the session forgets a hidden window's place.
    panel->hide();
    panel->popUp(anchor);
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.placed.size() == 2; }, 2000));
}

TEST_F(SessionPlacedPanel, ClosesWhenAnotherWindowTakesTheKeyboard) {
    open();
    bool hidden = false;
    QObject::connect(panel.get(), &MenuBarPanel::hidden, [&] { hidden = true; });
    panel->popUp(QRect(screen.center(), QSize(1, 1)));
    // The panel must hold the keyboard first, otherwise showing the other window would take
    // nothing away from it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Losing activation is reported through the event loop, so the hiding is awaited instead of
    // checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 1000));
    EXPECT_TRUE(hidden);
}

struct CardCase {
    const char* name;
    int windows;
    int displays;
    bool ruleEnabled;
    bool withHint;
    const char* windowsText;
    const char* displaysText; // nullptr: none
};

class StateCardRules : public ::testing::TestWithParam<CardCase> {};

TEST_P(StateCardRules, ShowCountsHintAndBolt) {
    const CardCase& c = GetParam();
    WorkspaceState state = sampleWorkspace(QStringLiteral("Desk"), c.windows);
    // Only the number of displays matters to the card text, so the added entries keep their
    // default values.
    state.displaySignature.displays.resize(static_cast<size_t>(c.displays));
    // Leaves at most the displayConnected rules enabled, so the bolt has to follow from that kind
    // alone.
    for (AutomationRule& rule : state.automationRules)
        rule.isEnabled = c.ruleEnabled && rule.kind == AutomationTriggerKind::displayConnected;
    const StateCard card(state, c.withHint ? std::optional<QString>(QStringLiteral("Ctrl+1")) : std::nullopt);
    EXPECT_EQ(card.windowsText(), QString::fromUtf8(c.windowsText));
    EXPECT_EQ(card.displaysText(),
              c.displaysText ? std::optional<QString>(QString::fromUtf8(c.displaysText)) : std::nullopt);
    EXPECT_EQ(card.showsBolt(), c.ruleEnabled);
    // The corner has one text: the hint if one was given, otherwise the app count.
    EXPECT_EQ(card.cornerText(), c.withHint ? QStringLiteral("Ctrl+1") : QString::number(state.appCount()));
}

// The window count is always plural, even "1 windows". The display text appears from two displays
// upwards, so 0 and 1 both give none.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateCardRules,
    ::testing::Values(CardCase{"OneWindowOneDisplay", 1, 1, false, true, "1 windows", nullptr},
                      CardCase{"TwoDisplays", 3, 2, true, true, "3 windows", "2 displays"},
                      CardCase{"NoDisplays", 0, 0, false, true, "0 windows", nullptr},
                      CardCase{"NoHintShowsAppCount", 2, 3, true, false, "2 windows", "3 displays"}),
    CaseName());

} // namespace
} // namespace pellory::test
