#include "E2eFixture.h"

#include <QDir>
#include <QFile>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

class WholeAppRestoreTest : public E2eTest {
protected:
    /** Raises `window` above the others of `windows` and waits until the server shows it there. */
    void bringToFront(unsigned window, const std::vector<unsigned>& windows) {
        EXPECT_TRUE(sh(QStringLiteral("wmctrl -i -a %1").arg(window)));
        EXPECT_TRUE(waitUntil([&] { return relativeStacking(probe, windows).front() == window; }));
    }
};

TEST_F(WholeAppRestoreTest, EveryProcessOfAnAppIsPlacedInTheSavedStacking) {
    // Beta at the back, then two processes of Alpha with one window each, the
    // way a terminal opens a process per window.
    start("pellorybeta,PelloryBeta", "Beta %n", {"400x250+1400+300"});
    Client& older = start("pelloryalpha,PelloryAlpha", "Alpha %n", {"500x300+100+100"});
    Client& newer = start("pelloryalpha,PelloryAlpha", "Alpha %n", {"520x320+700+150"});
    const std::vector<unsigned> windows = allWindows();
    // A new window is not always mapped on top: stack them explicitly.
    bringToFront(older.windows().front(), windows);
    bringToFront(newer.windows().front(), windows);
    const std::vector<QRect> captured = layout(windows);

    ASSERT_EQ(pellory({"capture", "Split"}).status, 0);
    const std::vector<WorkspaceState> states = savedStates();
    ASSERT_EQ(states.size(), 1u);
    ASSERT_EQ(states[0].windows.size(), 3u);

    disturb(windows);
    // The older process's window now in front of the newer one's: pairing goes
    // by position, so it takes the frontmost saved frame.
    bringToFront(older.windows().front(), windows);
    ASSERT_NE(layout(windows), captured);

    const CommandResult restore = pellory({"restore", "Split", "--behavior", "layout"});
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();
    EXPECT_EQ(layout(windows), captured);
    EXPECT_EQ(probe.outerFrame(older.windows().front()), captured.front());
    EXPECT_EQ(probe.outerFrame(newer.windows().front()), captured[1]);
}

TEST_F(WholeAppRestoreTest, AnAppsWindowsKeepTheirOwnFramesWhenTheirOrderChanged) {
    startAlphaAndBeta();
    const unsigned alpha1 = alpha->windows()[0], alpha2 = alpha->windows()[1];
    const std::vector<unsigned> windows = allWindows();
    bringToFront(alpha2, windows);
    bringToFront(alpha1, windows);
    bringToFront(beta->windows()[0], windows);
    const std::vector<QRect> captured = layout(windows);
    const std::optional<QRect> frame1 = probe.outerFrame(alpha1), frame2 = probe.outerFrame(alpha2);
    ASSERT_EQ(pellory({"capture", "Titles"}).status, 0);

    // Alpha's back window comes to the front, as activating it would do.
    disturb(windows);
    bringToFront(alpha2, windows);

    const CommandResult restore = pellory({"restore", "Titles"});
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();
    EXPECT_EQ(probe.outerFrame(alpha1), frame1) << "Alpha 1 took another window's place";
    EXPECT_EQ(probe.outerFrame(alpha2), frame2);
    EXPECT_EQ(layout(windows), captured);
    for (unsigned w : windows)
        EXPECT_TRUE(probe.isViewable(w)) << w;
}

TEST_F(WholeAppRestoreTest, AStartedAppsLateWindowIsPlacedToo) {
    // An app that shows its second window 2.5 s after its first, after
    // placement has begun (1.2 s into the restore).
    QFile entry(
        QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("applications/pellory-test-late.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Pellory Test Late\n"
                               "Exec=%1 --class pellorylate,PelloryLate --title Late --windows 2 "
                               "--later-windows-after 2500\nStartupWMClass=PelloryLate\n")
                    .arg(QStringLiteral(PELLORY_TEST_CLIENT))
                    .toUtf8());
    entry.close();

    Client& app = start("pellorylate,PelloryLate", "Late", {"500x300+200+150", "450x280+1300+400"});
    const std::vector<QRect> captured = layout(app.windows());
    ASSERT_EQ(pellory({"capture", "Late"}).status, 0);
    ASSERT_EQ(savedStates().at(0).launches.size(), 1u);
    app.kill();
    ASSERT_TRUE(waitUntil([&] { return probe.windowsOfClass("PelloryLate").empty(); }));

    const CommandResult restore = pellory({"restore", "Late"});
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();

    // Launched through the entry at the client's default frames, then both placed.
    ASSERT_TRUE(waitUntil([&] { return probe.windowsOfClass("PelloryLate").size() == 2; }, 5s));
    const std::vector<unsigned> launched = probe.windowsOfClass("PelloryLate");
    EXPECT_EQ(layout(launched), captured);
}

} // namespace
} // namespace pellory::test
