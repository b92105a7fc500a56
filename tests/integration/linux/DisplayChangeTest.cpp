/*
 * Reshapes the X screen's monitors with xrandr and checks that MonitorObserver turns each burst of
 * changes into one event, or none if the layout ends as it began. SetUp establishes the case's
 * starting layout, waits until Qt has seen it and only then creates the observer, whose signature
 * at that moment is what the event must give as its previous layout. The parameterised test then
 * plays the case's xrandr calls, waits well past the debounce and compares the event with the
 * table at the end.
 */
#include "DesktopSupport.h"
#include "displays/DisplaySignatureReader.h"
#include "observers/MonitorObserver.h"
#include "platform/linux/QtScheduler.h"
#include "platform/linux/SystemClock.h"
#include "platform/x11/gui/X11ScreenSource.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

// Xvfb's one output is split into monitors. Assigning the output to DP-1 replaces the automatic
// monitor that would otherwise span the whole screen and overlap the others.
const QStringList oneDisplay{QStringLiteral("--setmonitor"), QStringLiteral("*DP-1"),
                             QStringLiteral("1920/527x1080/296+0+0"), QStringLiteral("screen")};
// The geometry reads width/mm x height/mm + x + y, so this monitor begins at x 1920, where the
// first one ends. It names no output because the only one already belongs to DP-1.
const QStringList secondDisplay{QStringLiteral("--setmonitor"), QStringLiteral("HDMI-1"),
                                QStringLiteral("1920/527x1080/296+1920+0"), QStringLiteral("none")};
const QStringList removeSecond{QStringLiteral("--delmonitor"), QStringLiteral("HDMI-1")};

// One monitor of an expected layout, measured from the primary's bottom left corner with y growing
// upward, unlike X's own coordinates.
struct Expected {
    const char* name;
    double originX, originY, width, height;
    bool isPrimary;
};

struct DisplayCase {
    const char* name;
    bool startWithTwo;
    std::vector<QStringList> steps; ///< xrandr calls, 200 ms apart: one burst
    // Empty when the burst must pass without an event; `current` is then not looked at.
    std::optional<DisplayChangeKind> kind;
    std::vector<Expected> current; ///< the layout afterwards, in reported order
};

// Keeps the test names that ctest lists readable.
void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class DisplayChanges : public ::testing::TestWithParam<DisplayCase> {
protected:
    void SetUp() override {
        const DisplayCase& c = GetParam();
        QStringList baseline = oneDisplay;
        if (c.startWithTwo)
            baseline += secondDisplay;
        // A fatal failure in SetUp keeps the test body from running, so the body can rely on the
        // observer being there.
        ASSERT_EQ(xrandr(baseline), 0);
        const std::size_t count = c.startWithTwo ? 2 : 1;
        // xrandr's exit does not mean Qt knows the new monitors: they arrive as X events, which
        // are handled only while the event loop runs.
        ASSERT_TRUE(spinUntil([&] { return screens.screens().size() == count; }))
            << "Qt never saw the baseline";
        // Let the baseline's own notifications pass before the observer starts listening.
        spinFor(300ms);
        observer = std::make_unique<MonitorObserver>(screens, scheduler, clock);
        observer->onDisplaysChanged = [this](const DisplayChangeEvent& event) {
            events.push_back(event);
            eventAfter.push_back(sinceLastStep.elapsed());
        };
        // Taken before any step runs, so it describes the baseline and can be compared with the
        // event's previous layout.
        before = observer->lastSignature();
    }

    static int xrandr(const QStringList& arguments) {
        return runCommand(QStringLiteral("xrandr"), arguments).exitCode;
    }

    // The observer is built on these three, so they are declared ahead of it and destroyed after
    // it.
    X11ScreenSource screens;
    QtScheduler scheduler;
    SystemClock clock;
    std::unique_ptr<MonitorObserver> observer;
    DisplaySignature before;
    std::vector<DisplayChangeEvent> events;
    std::vector<qint64> eventAfter; ///< ms from the start of the burst's last step
    QElapsedTimer sinceLastStep;
};

// The steps are 200 ms apart, far less than the 850 ms of quiet demanded below, so a whole case
// counts as one burst. Five flapping steps take at least 800 ms, and their event is still due only
// after the fifth.
TEST_P(DisplayChanges, OneSettledEventPerBurst) {
    const DisplayCase& c = GetParam();
    const QDateTime burstStart = clock.now();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        if (i > 0)
            spinFor(200ms);
        // Started before xrandr runs, so the measured delay also covers the command itself and
        // cannot come out shorter than the real quiet time.
        sinceLastStep.start();
        ASSERT_EQ(xrandr(c.steps[i]), 0) << "step " << i;
    }
    // The debounce plus ample room for a second, wrong event.
    spinFor(2500ms);

    if (!c.kind) {
        EXPECT_TRUE(events.empty()) << "an unchanged layout was reported";
        return;
    }
    // Must be fatal, because front() on an empty vector is undefined.
    ASSERT_EQ(events.size(), 1u);
    const DisplayChangeEvent& event = events.front();
    EXPECT_EQ(event.kind, *c.kind);
    EXPECT_EQ(event.previous, before);
    EXPECT_EQ(event.current, DisplaySignatureReader::current(screens));
    EXPECT_EQ(observer->lastSignature(), event.current);
    EXPECT_GE(eventAfter.front(), 850) << "reported before the burst had been quiet for the debounce";
    EXPECT_GE(event.timestamp, burstStart);
    EXPECT_LE(event.timestamp, clock.now());

    // The sizes have to agree before the loop indexes both lists by the same i.
    ASSERT_EQ(event.current.displays.size(), c.current.size());
    for (std::size_t i = 0; i < c.current.size(); ++i) {
        const DisplayDescriptor& actual = event.current.displays[i];
        const Expected& expected = c.current[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(actual.name, QString::fromUtf8(expected.name));
        EXPECT_EQ(actual.originX, expected.originX);
        EXPECT_EQ(actual.originY, expected.originY);
        EXPECT_EQ(actual.width, expected.width);
        EXPECT_EQ(actual.height, expected.height);
        EXPECT_EQ(actual.isPrimary, expected.isPrimary);
        EXPECT_EQ(actual.scaleFactor, 1.0);
    }
}

// Both monitors are 1080 high and aligned at the top, so their bottoms meet too and originY is 0
// for each.
const Expected dp1{"DP-1", 0, 0, 1920, 1080, true};
const Expected hdmi1Right{"HDMI-1", 1920, 0, 1920, 1080, false};

// Each row's layout lists the primary first and measures from it. When HDMI-1 at X 1920 becomes
// primary, it turns into 0 and DP-1 into 0 - 1920 = -1920. Several options joined into one list
// run as a single xrandr call and thus a single step, as in the row that removes and recreates the
// second monitor.
INSTANTIATE_TEST_SUITE_P(
    Xrandr, DisplayChanges,
    ::testing::Values(
        DisplayCase{"ConnectSecond", false, {secondDisplay}, DisplayChangeKind::connected, {dp1, hdmi1Right}},
        DisplayCase{"DisconnectSecond", true, {removeSecond}, DisplayChangeKind::disconnected, {dp1}},
        // A smaller display aligned to the top: y up puts its origin 360 above the primary's bottom.
        DisplayCase{
            "MoveAndShrinkSecond",
            true,
            {removeSecond + QStringList{QStringLiteral("--setmonitor"), QStringLiteral("HDMI-1"),
                                        QStringLiteral("1280/352x720/198+1920+0"), QStringLiteral("none")}},
            DisplayChangeKind::rearranged,
            {dp1, {"HDMI-1", 1920, 360, 1280, 720, false}}},
        DisplayCase{"PrimaryMovesToTheRight",
                    true,
                    {QStringList{QStringLiteral("--delmonitor"), QStringLiteral("DP-1"),
                                 QStringLiteral("--setmonitor"), QStringLiteral("DP-1"),
                                 QStringLiteral("1920/527x1080/296+0+0"), QStringLiteral("screen")} +
                     removeSecond +
                     QStringList{QStringLiteral("--setmonitor"), QStringLiteral("*HDMI-1"),
                                 QStringLiteral("1920/527x1080/296+1920+0"), QStringLiteral("none")}},
                    DisplayChangeKind::rearranged,
                    {{"HDMI-1", 0, 0, 1920, 1080, true}, {"DP-1", -1920, 0, 1920, 1080, false}}},
        DisplayCase{"FlappingBurstEndingConnected",
                    false,
                    {secondDisplay, removeSecond, secondDisplay, removeSecond, secondDisplay},
                    DisplayChangeKind::connected,
                    {dp1, hdmi1Right}},
        DisplayCase{
            "BurstBackToTheStartReportsNothing", false, {secondDisplay, removeSecond}, std::nullopt, {}},
        DisplayCase{
            "RecreatedIdenticallyReportsNothing", true, {removeSecond + secondDisplay}, std::nullopt, {}}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace pellory::test
