/*
 * Checks the colours, hover handling and pressed opacity of SecondaryButton, and the link symbol
 * and size of AppTag. The colour rules are tested as a table against the static colorsFor(),
 * without building a button. Further tests then send events to real buttons and compare
 * currentColors() with the same values, which ties the widget's state to the table.
 */
#include "app/ui/AppTag.h"
#include "app/ui/SecondaryButton.h"
#include "app/ui/Theme.h"
#include "tests/unit/ui/CaseName.h"

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

QColor red(double opacity) {
    return Theme::withOpacity(Theme::red(), opacity);
}

// The four flags are the arguments of colorsFor(); the three colours are the expected result.
struct ButtonCase {
    const char* name;
    bool enabled;
    bool hovered;
    bool destructive;
    bool active;
    QColor label;
    QColor background;
    QColor border;
};

class SecondaryButtonColors : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(SecondaryButtonColors, FollowStateTable) {
    const ButtonCase& c = GetParam();
    const SecondaryButton::Colors colors =
        SecondaryButton::colorsFor(c.enabled, c.hovered, c.destructive, c.active);
    EXPECT_EQ(colors.label, c.label);
    EXPECT_EQ(colors.background, c.background);
    EXPECT_EQ(colors.border, c.border);
}

// The rows fix an order of precedence. Disabled wins over everything and always gives the same
// three faint whites. Next comes destructive, which beats active. Active ignores hover, so hover
// only changes plain and destructive buttons.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecondaryButtonColors,
    ::testing::Values(
        ButtonCase{"Plain", true, false, false, false, Theme::white(0.85), Theme::white(0.04),
                   Theme::white(0.08)},
        ButtonCase{"Hovered", true, true, false, false, Theme::white(0.85), Theme::white(0.08),
                   Theme::white(0.15)},
        ButtonCase{"DestructiveHovered", true, true, true, false, red(0.9), red(0.15), red(0.30)},
        ButtonCase{"Destructive", true, false, true, false, red(0.9), red(0.08), red(0.15)},
        ButtonCase{"DestructiveBeatsActive", true, false, true, true, red(0.9), red(0.08), red(0.15)},
        ButtonCase{"Active", true, false, false, true, Theme::white(1.0), Theme::white(0.15),
                   Theme::white(0.30)},
        ButtonCase{"ActiveIgnoresHover", true, true, false, true, Theme::white(1.0), Theme::white(0.15),
                   Theme::white(0.30)},
        ButtonCase{"DisabledDestructiveHovered", false, true, true, false, Theme::white(0.30),
                   Theme::white(0.02), Theme::white(0.04)},
        ButtonCase{"DisabledActive", false, false, false, true, Theme::white(0.30), Theme::white(0.02),
                   Theme::white(0.04)}),
    CaseName());

// Sends the event straight to the widget, so no real pointer or visible window is needed. The
// three points are the local, scene and global positions.
void sendEnter(QWidget& widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&widget, &enter);
}

void sendLeave(QWidget& widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

TEST(SecondaryButton, HoverTracksPointerOnlyWhileEnabled) {
    SecondaryButton button(QStringLiteral("Delete"));
    button.setDestructive(true);
    sendEnter(button);
    EXPECT_TRUE(button.isHovered());
    EXPECT_EQ(button.currentColors().background, red(0.15));

    // The button is disabled before the pointer leaves, so the leave event reaches it in a state
    // where it must not update its hover flag.
    button.setEnabled(false);
    sendLeave(button);
    EXPECT_TRUE(button.isHovered()) << "a disabled button keeps its last hover state";
    // Although isHovered() is still true, the colours are those of a disabled button.
    EXPECT_EQ(button.currentColors(), SecondaryButton::colorsFor(false, true, true, false));

    button.setEnabled(true);
    // Once the button is enabled, a leave event counts again and clears the hover state kept until
    // now.
    sendLeave(button);
    EXPECT_FALSE(button.isHovered());
    // A border of 0.15 is the resting destructive shade; while hovered it would be 0.30.
    EXPECT_EQ(button.currentColors().border, red(0.15));
}

TEST(SecondaryButton, DisabledAncestorDisablesButton) {
    QWidget parent;
    // The parent owns the button and deletes it at the end of the test.
    auto* button = new SecondaryButton(QStringLiteral("Refresh"), &parent);
    parent.setEnabled(false);
    EXPECT_EQ(button->currentColors().label, Theme::white(0.30));
}

TEST(SecondaryButton, PressedOpacity) {
    SecondaryButton button(QStringLiteral("Enable"));
    EXPECT_DOUBLE_EQ(button.targetOpacity(), 1.0);
    // setDown() sets the pressed look without emitting clicked().
    button.setDown(true);
    EXPECT_DOUBLE_EQ(button.targetOpacity(), 0.8);
}

TEST(AppTag, LinkSymbolOnlyWithUrls) {
    // Both tags carry the same text, so a difference in width can only come from the link symbol.
    AppTag plain(QStringLiteral("Terminal"), {});
    AppTag browser(QStringLiteral("Terminal"), {QStringLiteral("https://example.org/")});
    EXPECT_FALSE(plain.showsLinkSymbol());
    EXPECT_TRUE(browser.showsLinkSymbol());
    EXPECT_GT(browser.sizeHint().width(), plain.sizeHint().width());
    // One line of text plus 10 pixels: a font height of 16 gives 26.
    EXPECT_EQ(plain.sizeHint().height(), QFontMetrics(plain.font()).height() + 10);
}

} // namespace
} // namespace pellory::test
