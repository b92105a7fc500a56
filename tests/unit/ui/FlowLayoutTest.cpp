/*
 * Checks how FlowLayout breaks a row of items into lines. The table tests the static arrange(),
 * which works on plain sizes and returns positions and a total size. The widget tests then run the
 * same arithmetic through a real layout, adding margins, size hints and hidden widgets.
 */
#include "app/ui/FlowLayout.h"

#include "tests/unit/ui/CaseName.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace pellory::test {
namespace {

// Children and a width limit, with one expected position per child and the total size.
struct Case {
    const char* name;
    double spacing;
    double maxWidth;
    std::vector<QSizeF> children;
    std::vector<QPointF> positions;
    QSizeF size;
};

class FlowArrangementTest : public ::testing::TestWithParam<Case> {};

TEST_P(FlowArrangementTest, PlacesChildrenAndMeasures) {
    const Case& c = GetParam();
    const FlowLayout::Arrangement result = FlowLayout::arrange(c.children, c.maxWidth, c.spacing);
    EXPECT_EQ(result.positions, c.positions);
    EXPECT_EQ(result.size.width(), c.size.width());
    EXPECT_EQ(result.size.height(), c.size.height());
}

// Means that no width is proposed. Everything then stays on one line, and this value comes back as
// the width.
const double inf = FlowLayout::unbounded;

// In "WrapsThird" the second child starts at 40 + 6 = 46 and ends at 86. The third would end at 92
// + 40 = 132, over 100, so it moves to y = 24 + 6 = 30, and the height is 30 + 20 = 50. The
// reported width is the proposed one, even if a single child is wider.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowArrangementTest,
    ::testing::Values(
        Case{"Empty", 8, 100, {}, {}, {100, 0}},
        Case{"WrapsThird", 6, 100, {{40, 20}, {40, 24}, {40, 20}}, {{0, 0}, {46, 0}, {0, 30}}, {100, 50}},
        Case{"WideFirstChildStays", 8, 100, {{150, 30}}, {{0, 0}}, {100, 30}},
        Case{"WideSecondChildWraps", 8, 100, {{20, 10}, {150, 30}}, {{0, 0}, {0, 18}}, {100, 48}},
        Case{"NoProposedWidth",
             8,
             inf,
             {{40, 20}, {400, 24}, {900, 10}},
             {{0, 0}, {48, 0}, {456, 0}},
             {inf, 24}},
        Case{"ExactFitStaysOnLine", 10, 100, {{45, 10}, {45, 12}}, {{0, 0}, {55, 0}}, {100, 12}},
        // The trailing spacing of a line is not counted against the width.
        Case{"TrailingSpacingIgnored", 10, 90, {{40, 10}, {40, 10}}, {{0, 0}, {50, 0}}, {90, 10}},
        Case{"OnePixelTooWideWraps", 10, 89, {{40, 10}, {40, 10}}, {{0, 0}, {0, 20}}, {89, 30}},
        Case{"TallestChildSetsLineHeight",
             4,
             60,
             {{20, 5}, {20, 30}, {20, 5}, {20, 5}},
             {{0, 0}, {24, 0}, {0, 34}, {24, 34}},
             {60, 39}}),
    CaseName());

// A widget with a known ideal size, which makes the expected geometry exact.
class FixedWidget : public QWidget {
public:
    explicit FixedWidget(QSize size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

TEST(FlowLayoutWidget, PlacesWidgetsAtIdealSizeInsideMargins) {
    QWidget host;
    auto* layout = new FlowLayout(&host, 6);
    layout->setContentsMargins(8, 8, 8, 8);
    std::vector<QWidget*> children;
    for (QSize size : {QSize(40, 20), QSize(40, 24), QSize(40, 20)}) {
        children.push_back(new FixedWidget(size));
        layout->addWidget(children.back());
    }
    // Margins of 8 leave 116 - 16 = 100 for the content, the same as in "WrapsThird", with each
    // position shifted by 8.
    layout->setGeometry(QRect(0, 0, 116, 200));
    EXPECT_EQ(children[0]->geometry(), QRect(8, 8, 40, 20));
    EXPECT_EQ(children[1]->geometry(), QRect(54, 8, 40, 24));
    EXPECT_EQ(children[2]->geometry(), QRect(8, 38, 40, 20));
    EXPECT_EQ(layout->heightForWidth(116), 50 + 16);
    // The ideal size puts all children on one line: 120 + 12 + 16 = 148 wide and 24 + 16 = 40
    // high.
    EXPECT_EQ(layout->sizeHint(), QSize(40 * 3 + 12 + 16, 24 + 16));
}

TEST(FlowLayoutWidget, HiddenWidgetsTakeNoPlace) {
    QWidget host;
    auto* layout = new FlowLayout(&host, 6);
    auto* first = new FixedWidget(QSize(40, 20));
    auto* hidden = new FixedWidget(QSize(40, 20));
    auto* last = new FixedWidget(QSize(40, 20));
    for (QWidget* w : {first, hidden, last})
        layout->addWidget(w);
    hidden->hide();
    layout->setGeometry(QRect(0, 0, 100, 100));
    // If the hidden widget kept its place, the last one would end at 132, over 100, and wrap to x
    // = 0.
    EXPECT_EQ(last->geometry().topLeft(), QPoint(46, 0));
    EXPECT_EQ(layout->heightForWidth(100), 20);
}

} // namespace
} // namespace pellory::test
