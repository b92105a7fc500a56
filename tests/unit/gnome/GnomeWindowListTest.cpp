/*
 * Checks how GnomeWindowSnapshot::fromReply turns loosely typed variant maps into windows, and
 * what ownerHints then derives from one of them. A helper supplies a complete, well-formed window,
 * and the tests overwrite or remove single keys, so each expectation traces back to the key that
 * was changed. The first tests cover order, coordinates and bad values; the parameterised one
 * covers how app ids and window classes are sorted into hints.
 */
#include "platform/gnome/GnomeWindowList.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

// The id and pid are wrapped as explicit 64-bit variants, while the geometry uses plain ints. The
// x11-window and xwayland keys are left out, so a window straight from here must read as having
// X11 window 0.
QVariantMap window(quint64 id, const QString& title) {
    return {{"id", QVariant::fromValue<qulonglong>(id)},
            {"title", title},
            {"pid", QVariant::fromValue<qlonglong>(4242)},
            {"type", QStringLiteral("normal")},
            {"x", 10},
            {"y", 20},
            {"width", 800},
            {"height", 600},
            {"minimized", false},
            {"on-current-workspace", true}};
}

TEST(GnomeWindowList, ReadsWindowsInTheOrderGivenAndMeasuresFromThePrimary) {
    QVariantMap second = window(7, QStringLiteral("Back"));
    second["xwayland"] = true;
    second["x11-window"] = QVariant::fromValue<qulonglong>(0x1a00003);
    second["minimized"] = true;
    second["on-current-workspace"] = false;
    second["x"] = -1900;
    // The origin is subtracted from frames to get window coordinates: the second window's x of
    // -1900 becomes -1900 - 1920 = -3820, and its y stays 20 - 0 = 20.
    const QVariantMap info{{"active", QVariant::fromValue<qulonglong>(5)}, {"origin-x", 1920}, {"origin-y", 0}};
    const auto snapshot = GnomeWindowSnapshot::fromReply(info, {window(5, QStringLiteral("Front")), second});

    ASSERT_EQ(snapshot.windows.size(), 2u);
    EXPECT_EQ(snapshot.active, WindowId(5));
    EXPECT_EQ(snapshot.windows[0].title, QStringLiteral("Front"));
    EXPECT_EQ(snapshot.windows[0].pid, ProcessId(4242));
    EXPECT_TRUE(snapshot.windows[1].minimized);
    EXPECT_EQ(snapshot.windows[1].x11Window, 0x1a00003u);
    EXPECT_EQ(snapshot.windows[0].x11Window, 0u);
    EXPECT_FALSE(snapshot.windows[1].onCurrentWorkspace);
    // A window left of the primary monitor has a negative x in window coordinates.
    EXPECT_EQ(snapshot.relative(snapshot.windows[1].frame), QRectF(-3820, 20, 800, 600));
    // Comparing addresses shows that find returns a pointer into `windows`, not to a copy, so the
    // result must not outlive the snapshot or a change to that vector. An unknown id gives
    // nullptr.
    EXPECT_EQ(snapshot.find(7), &snapshot.windows[1]);
    EXPECT_EQ(snapshot.find(8), nullptr);
}

// One bad value costs only its own field, while a missing or zero id costs the whole window. The
// empty info map also shows the fallbacks for the snapshot itself: no active window and an origin
// of (0, 0).
TEST(GnomeWindowList, DropsWindowsWithoutIdAndReadsMistypedValuesAsAbsent) {
    QVariantMap odd = window(9, QStringLiteral("Odd"));
    odd["pid"] = QVariant::fromValue<qlonglong>(0); // the shell does not know the owner
    odd["minimized"] = QStringLiteral("yes");       // not a boolean
    odd["title"] = 17;                              // not a string
    odd.remove("on-current-workspace");
    const auto snapshot =
        GnomeWindowSnapshot::fromReply({}, {window(0, QStringLiteral("No id")), odd, QVariantMap{}});

    ASSERT_EQ(snapshot.windows.size(), 1u);
    const GnomeWindow& w = snapshot.windows[0];
    EXPECT_FALSE(w.pid.has_value());
    EXPECT_FALSE(w.minimized);
    EXPECT_EQ(w.title, QString());
    // A missing workspace flag reads as true, unlike `minimized`, whose unusable value reads as
    // false. A window is thus taken as visible unless the reply clearly says otherwise.
    EXPECT_TRUE(w.onCurrentWorkspace);
    EXPECT_FALSE(snapshot.active.has_value());
    EXPECT_EQ(snapshot.origin, QPoint(0, 0));
}

// The string fields go into the reply under their own keys; `declared` and `expectedClass` are
// what ownerHints must make of them.
struct HintsCase {
    const char* name;
    bool xwayland;
    const char* app;
    const char* gtkId;
    const char* wmClass;
    QStringList declared;
    const char* expectedClass;
};

class OwnerHints : public ::testing::TestWithParam<HintsCase> {};

TEST_P(OwnerHints, GnomesMatchComesFirstAndClassRulesOnlyForX11) {
    const HintsCase& c = GetParam();
    QVariantMap m = window(3, QStringLiteral("w"));
    m["xwayland"] = c.xwayland;
    m["app"] = QString::fromUtf8(c.app);
    m["gtk-application-id"] = QString::fromUtf8(c.gtkId);
    m["wm-class"] = QString::fromUtf8(c.wmClass);
    m["wm-class-instance"] = QStringLiteral("instance");
    const auto snapshot = GnomeWindowSnapshot::fromReply({}, {m});
    ASSERT_EQ(snapshot.windows.size(), 1u);
    const WindowOwnerHints hints = snapshot.windows[0].ownerHints();
    EXPECT_EQ(hints.declaredIds, c.declared);
    EXPECT_EQ(hints.wmClass, QString::fromUtf8(c.expectedClass));
    EXPECT_EQ(hints.pid, ProcessId(4242));
}

// A match by GNOME loses its ".desktop" suffix: "debian-xterm.desktop" is declared as
// "debian-xterm". In WaylandMatchedByGnome all three sources then name the same app, and the id
// must appear once, not three times. For an Xwayland window the class stays a class: "Foo" without
// a match declares no id at all.
INSTANTIATE_TEST_SUITE_P(
    Windows, OwnerHints,
    ::testing::Values(
        // Mutter gives a Wayland window's app id as its class.
        HintsCase{"WaylandAppIdOnly", false, "", "", "org.example.Editor", {"org.example.Editor"}, ""},
        HintsCase{"WaylandMatchedByGnome", false, "org.gnome.TextEditor.desktop", "org.gnome.TextEditor",
                  "org.gnome.TextEditor", {"org.gnome.TextEditor"}, ""},
        HintsCase{"XwaylandKeepsItsClass", true, "debian-xterm.desktop", "", "XTerm", {"debian-xterm"}, "XTerm"},
        HintsCase{"XwaylandUnmatched", true, "", "", "Foo", {}, "Foo"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace pellory::test
