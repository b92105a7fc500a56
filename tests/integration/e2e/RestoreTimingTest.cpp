/*
 * Restores one captured layout of twenty windows twice, first by a command on its own and then
 * with an instance running, and prints both durations. The times are only reported, never compared
 * with a limit; what can fail the test is an exit status, an instance that is not ready or a wrong
 * frame.
 */
#include "E2eFixture.h"

#include <QElapsedTimer>
#include <iostream>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

// Not a timed test: it checks that twenty windows come back and reports how long
// the restore took beyond its fixed waits (1.2 s settling, 50 ms after each raise).
class RestoreTimingTest : public E2eTest {
protected:
    static constexpr int windowCount = 20;
    // 1200 + 20 * 50 = 2200 ms, subtracted from each measured time.
    static constexpr qint64 fixedDelaysMs = 1200 + windowCount * 50;

    std::vector<unsigned> startTwentyWindows() {
        QStringList geometries;
        // Two rows of ten: window 0 at 60,80, window 9 at 1410,80, window 10 at 60,380.
        for (int i = 0; i < windowCount; ++i)
            geometries << QString("300x200+%1+%2").arg(60 + 150 * (i % 10)).arg(80 + 300 * (i / 10));
        return start("pelloryalpha,PelloryAlpha", "Alpha %n", geometries).windows();
    }

    qint64 timedRestore(const std::vector<unsigned>& windows, const std::vector<QRect>& captured) {
        disturb(windows);
        // Started after the windows are disturbed, so the time covers the command's whole run and
        // nothing else.
        QElapsedTimer timer;
        timer.start();
        const CommandResult restore = pellory({"restore", "Twenty", "--behavior", "layout"});
        const qint64 elapsed = timer.elapsed();
        EXPECT_EQ(restore.status, 0) << restore.err.toStdString();
        EXPECT_EQ(layout(windows), captured);
        return elapsed;
    }
};

TEST_F(RestoreTimingTest, TwentyWindows) {
    const std::vector<unsigned> windows = startTwentyWindows();
    const std::vector<QRect> captured = layout(windows);
    ASSERT_EQ(pellory({"capture", "Twenty"}).status, 0);

    const qint64 inProcess = timedRestore(windows, captured);
    // Created only after the first restore, which would otherwise be forwarded too.
    Instance instance;
    ASSERT_TRUE(instance.isReady());
    const qint64 forwarded = timedRestore(windows, captured);

    std::cout << "restore of " << windowCount << " windows: in-process " << inProcess << " ms ("
              << inProcess - fixedDelaysMs << " ms beyond the fixed " << fixedDelaysMs
              << " ms), through the instance " << forwarded << " ms (" << forwarded - fixedDelaysMs
              << " ms beyond)\n";
    RecordProperty("inProcessBeyondFixedMs", static_cast<int>(inProcess - fixedDelaysMs));
    RecordProperty("forwardedBeyondFixedMs", static_cast<int>(forwarded - fixedDelaysMs));
}

} // namespace
} // namespace pellory::test
