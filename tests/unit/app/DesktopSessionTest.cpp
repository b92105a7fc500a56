/*
 * Checks how a window backend is chosen from two session strings and a lookup of bus names, and
 * how the backend for an unsupported session behaves. Each table row goes through chooseBackend()
 * with a fake lookup that records the names it is asked for, so a row settles the kind, the reason
 * and whether the bus was consulted. The single tests then cover a missing lookup, the refusals of
 * UnavailableBackend, the reason handed on by openBackend() and the commands that need window
 * control.
 */
#include "app/DesktopSession.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using Kind = BackendChoice::Kind;

// One table row. The two session strings and the two bus flags are inputs; kind, reason and
// asksBus are what must come out.
struct SessionCase {
    const char* name;
    const char* waylandDisplay;
    const char* sessionType;
    bool kwinOnBus;
    bool gnomeShellOnBus;
    Kind kind;
    const char* reason;
    bool asksBus;
};

class BackendChoiceTable : public ::testing::TestWithParam<SessionCase> {};

TEST_P(BackendChoiceTable, SessionAndBusDecideTheBackend) {
    const SessionCase& c = GetParam();
    QStringList asked;
    // Records a name before answering, so lookups that find nothing count as asking too.
    const BusNameLookup bus = [&](const QString& name) {
        asked.push_back(name);
        return (c.kwinOnBus && name == QLatin1String("org.kde.KWin")) ||
               (c.gnomeShellOnBus && name == QLatin1String("org.gnome.Shell"));
    };
    const BackendChoice choice =
        chooseBackend({QString::fromUtf8(c.waylandDisplay), QString::fromUtf8(c.sessionType)}, bus);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.reason, QString::fromUtf8(c.reason));
    // An X11 session never reaches for the bus: nothing about it changes with this decision.
    EXPECT_EQ(!asked.isEmpty(), c.asksBus) << asked.join(u' ').toStdString();
}

// Shared by the table and the test after it. The reason is compared in full, so a new wording in
// chooseBackend() has to be repeated here.
const char* const notKWin = "this Wayland session's compositor is neither KWin nor GNOME Shell";

// Either a display name or the session type "wayland", in any case, makes a session Wayland. With
// "wayland-1" and "x11" the display wins: the bus is asked, neither name is found and the kind is
// unavailable. If both names are on the bus, KWin is chosen.
INSTANTIATE_TEST_SUITE_P(
    Sessions, BackendChoiceTable,
    ::testing::Values(
        SessionCase{"X11Session", "", "x11", false, false, Kind::x11, "", false},
        SessionCase{"NoSessionTypeNoWayland", "", "", false, false, Kind::x11, "", false},
        SessionCase{"X11EvenWithKWinOnTheBus", "", "x11", true, false, Kind::x11, "", false},
        SessionCase{"TtySession", "", "tty", false, false, Kind::x11, "", false},
        SessionCase{"WaylandWithKWin", "wayland-0", "wayland", true, false, Kind::kwin, "", true},
        SessionCase{"WaylandDisplayAloneWithKWin", "wayland-0", "", true, false, Kind::kwin, "", true},
        SessionCase{"SessionTypeAloneWithKWin", "", "wayland", true, false, Kind::kwin, "", true},
        SessionCase{"WaylandWithGnomeShell", "wayland-0", "wayland", false, true, Kind::gnome, "", true},
        SessionCase{"KWinWinsOverAGnomeShellName", "wayland-0", "wayland", true, true, Kind::kwin, "", true},
        SessionCase{"X11EvenWithGnomeShellOnTheBus", "", "x11", false, true, Kind::x11, "", false},
        SessionCase{"SessionTypeInCapitals", "", "Wayland", false, false, Kind::unavailable, notKWin, true},
        SessionCase{"WaylandWithoutKWin", "wayland-0", "wayland", false, false, Kind::unavailable, notKWin, true},
        SessionCase{"WaylandDisplayInAnX11TypedSession", "wayland-1", "x11", false, false, Kind::unavailable,
                    notKWin, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(BackendChoice, WaylandWithoutAnyBusIsUnavailable) {
    // Passing {} leaves no bus to ask. The outcome has to match that of a bus which knows neither
    // compositor.
    const BackendChoice choice = chooseBackend({QStringLiteral("wayland-0"), QStringLiteral("wayland")}, {});
    EXPECT_EQ(choice.kind, Kind::unavailable);
    EXPECT_EQ(choice.reason, QString::fromUtf8(notKWin));
}

TEST(UnavailableBackend, RefusesEverythingAndKeepsItsReason) {
    UnavailableBackend backend(QStringLiteral("no compositor here"));
    EXPECT_EQ(backend.reason(), QStringLiteral("no compositor here"));
    EXPECT_FALSE(backend.windows().isTrusted(true));
    EXPECT_TRUE(backend.windows().runningApplications().empty());
    EXPECT_TRUE(backend.windows().onScreenWindows().empty());
    EXPECT_TRUE(backend.screens().screens().empty());
    // Hotkey calls refuse through their return values, false here and an empty optional below, so
    // callers have to check them.
    EXPECT_FALSE(backend.hotkeys().installHandler([](quint32) {}));
    EXPECT_FALSE(backend.hotkeys().registerHotkey(1, 1).has_value());
}

TEST(UnavailableBackend, CarriesTheReasonItWasChosenFor) {
    // openBackend() takes a resolver for every kind, so one that returns an empty identity is
    // enough here.
    struct NoIdentities : AppIdentityResolver {
        AppIdentity resolve(const WindowOwnerHints&) override { return {}; }
    } identities;
    const auto none = openBackend({Kind::unavailable, QStringLiteral("why")}, identities);
    // Borrowed from none, which keeps ownership. The cast also proves the concrete type, which is
    // needed to call reason().
    const auto* unavailable = dynamic_cast<const UnavailableBackend*>(none.get());
    ASSERT_NE(unavailable, nullptr);
    EXPECT_EQ(unavailable->reason(), QStringLiteral("why"));
    EXPECT_FALSE(none->windows().isTrusted(false));
    EXPECT_TRUE(none->screens().screens().empty());
}

TEST(WindowControlCommands, OnlyTheDesktopCommandsNeedIt) {
    for (const char* command : {"capture", "restore", "displays"})
        EXPECT_TRUE(commandNeedsWindowControl(QString::fromUtf8(command))) << command;
    for (const char* command : {"list", "delete", "--help"})
        EXPECT_FALSE(commandNeedsWindowControl(QString::fromUtf8(command))) << command;
}

} // namespace
} // namespace pellory::test
