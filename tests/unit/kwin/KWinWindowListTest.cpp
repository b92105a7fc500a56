/*
 * Checks how the JSON answer of the window list script becomes a KWinWindowSnapshot, how window
 * UUIDs shrink to 64-bit ids, and how a window's type and flags decide its layer and whether it
 * counts as regular. The parsing tests go from text through fromJson to the snapshot's queries.
 * The layer tests skip JSON and fill a KWinWindow directly, since both results depend on its
 * fields alone.
 */
#include "platform/kwin/KWinWindowList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace pellory {
namespace {

// Qt returns an empty object for text that is malformed or holds no object, so this helper can
// only produce object values. A test that needs another kind of value has to build the QJsonValue
// itself.
QJsonValue parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

TEST(KWinWindowSnapshot, ReadsTheListScriptsAnswer) {
    const auto snapshot = KWinWindowSnapshot::fromJson(parse(R"({
        "origin": {"x": -1920, "y": 0},
        "active": "{22222222-0000-4000-8000-000000000000}",
        "windows": [
            {"id": "{11111111-0000-4000-8000-000000000000}", "caption": "Back", "pid": 40, "stacking": 1,
             "frame": {"x": -1900, "y": 10, "width": 300, "height": 200}, "type": "normal"},
            {"id": "{22222222-0000-4000-8000-000000000000}", "caption": "Front", "pid": 0, "stacking": 7,
             "frame": {"x": 100, "y": 20, "width": 400, "height": 300}, "type": "dialog", "x11": true,
             "x11Id": 4194316},
            {"id": "not a uuid", "caption": "Dropped", "stacking": 9}
        ]})"));
    ASSERT_TRUE(snapshot.has_value());
    ASSERT_EQ(snapshot->windows.size(), 2u) << "a window without a usable id is left out";
    // A higher stacking number is nearer the front: 7 comes before 1, the reverse of the order in
    // the JSON. The expectations below index this list, not `windows`.
    const auto order = snapshot->frontToBack();
    EXPECT_EQ(order[0]->caption, "Front");
    EXPECT_EQ(order[1]->caption, "Back");
    EXPECT_EQ(snapshot->active, order[0]->id);
    EXPECT_EQ(order[1]->pid, ProcessId(40));
    EXPECT_EQ(order[0]->pid, std::nullopt) << "KWin's 0 means the owner is unknown";
    EXPECT_TRUE(order[0]->x11);
    EXPECT_EQ(order[0]->x11Id, 4194316u);
    // The origin is subtracted from the frame: x is -1900 - (-1920) = 20 and y is 10 - 0 = 10.
    EXPECT_EQ(snapshot->relative(order[1]->frame), QRectF(20, 10, 300, 200))
        << "measured from the leftmost output";
    EXPECT_TRUE(order[1]->onCurrentDesktop) << "unless the script says otherwise";
}

// What these answers share is the lack of a `windows` array: it is missing, or a number, or the
// answer is no object at all. The whole answer is then refused, whereas a single bad window is
// merely dropped.
TEST(KWinWindowSnapshot, RejectsAnswersOfAnotherShape) {
    for (const char* json : {"{}", R"({"windows": 3})", R"({"origin": {"x": 0, "y": 0}})"})
        EXPECT_FALSE(KWinWindowSnapshot::fromJson(parse(json)).has_value()) << json;
    EXPECT_FALSE(KWinWindowSnapshot::fromJson(QJsonValue(QStringLiteral("windows"))).has_value());
}

// The first four groups of digits up to the variant, 0123abcd, 4567 and 4def, join to
// 0x0123abcd45674def; braces and letter case do not matter. The second pair ends in different
// digits and still gets one id, so UUIDs that differ only in their last 64 bits cannot be told
// apart. Text that is no UUID gives 0, which therefore marks an unusable id.
TEST(KWinWindowId, IsTheUuidsFirst64BitsWhateverItsSpelling) {
    EXPECT_EQ(windowIdOf("{0123abcd-4567-4def-8000-000000000001}"), WindowId(0x0123abcd45674defULL));
    EXPECT_EQ(windowIdOf("0123abcd-4567-4def-8000-000000000001"),
              windowIdOf("{0123ABCD-4567-4DEF-8000-000000000009}"));
    EXPECT_EQ(windowIdOf(""), WindowId(0));
    EXPECT_EQ(windowIdOf("window 7"), WindowId(0));
}

struct LayerCase {
    const char* name;
    const char* type;
    bool keepAbove;
    bool keepBelow;
    bool skipTaskbar;
    int layer;
    bool regular;
};

class KWinWindowLayer : public ::testing::TestWithParam<LayerCase> {};

TEST_P(KWinWindowLayer, MatchesTheX11Backend) {
    const LayerCase& c = GetParam();
    // Fields not set below keep their defaults; the expected results must follow from the type and
    // the three flags.
    KWinWindow w;
    w.type = QString::fromLatin1(c.type);
    w.keepAbove = c.keepAbove;
    w.keepBelow = c.keepBelow;
    w.skipTaskbar = c.skipTaskbar;
    EXPECT_EQ(w.layer(), c.layer);
    EXPECT_EQ(w.isRegular(), c.regular);
}

// Layer and regularity are separate answers: Utility and Splash share layer 8, yet only Utility is
// regular, and leaving the taskbar makes a normal window irregular without moving it from layer 0.
// Keeping a normal window above or below shifts its layer to 3 or -1 and leaves it regular.
INSTANTIATE_TEST_SUITE_P(Types, KWinWindowLayer,
                         ::testing::Values(LayerCase{"Normal", "normal", false, false, false, 0, true},
                                           LayerCase{"Dialog", "dialog", false, false, false, 0, true},
                                           LayerCase{"Utility", "utility", false, false, false, 8, true},
                                           LayerCase{"KeptAbove", "normal", true, false, false, 3, true},
                                           LayerCase{"KeptBelow", "normal", false, true, false, -1, true},
                                           LayerCase{"OffTheTaskbar", "normal", false, false, true, 0, false},
                                           LayerCase{"Dock", "dock", false, false, false, 20, false},
                                           LayerCase{"Notification", "notification", false, false, false, 23,
                                                     false},
                                           LayerCase{"Splash", "splash", false, false, false, 8, false}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace pellory
