#include "E2eFixture.h"

#include <QDir>
#include <QProcessEnvironment>

namespace pellory::test {
namespace {

// A Wayland session whose compositor is neither KWin nor GNOME Shell: the variables a login sets,
// with the test desktop's X display standing in for Xwayland.
void waylandWithoutKWin(QProcessEnvironment& env) {
    env.insert("WAYLAND_DISPLAY", "wayland-nonexistent");
    env.insert("XDG_SESSION_TYPE", "wayland");
}

const QString unavailableLine =
    "pellory: window control is unavailable: this Wayland session's compositor is neither KWin nor GNOME Shell\n";

class SessionTest : public E2eTest {};

TEST_F(SessionTest, DesktopCommandsInAnUnservedWaylandSessionSayWhyAndWriteNothing) {
    // A window that a half-working capture would have saved.
    start("pelloryalpha,PelloryAlpha", "Alpha %n", {"500x300+100+100"});
    const QDir data(QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("Pellory"));

    const CommandResult capture = pelloryWith(waylandWithoutKWin, {"capture", "x"});
    EXPECT_EQ(capture.status, 1);
    EXPECT_EQ(capture.out, "");
    EXPECT_EQ(capture.err, unavailableLine);
    EXPECT_FALSE(data.exists("states.json"));

    // An unreadable list stays exactly as it was: the store is never opened, so
    // nothing is moved aside or rewritten.
    ASSERT_TRUE(writeStates("garbage"));
    for (const QStringList& arguments : {QStringList{"restore", "1"}, QStringList{"displays"}}) {
        const CommandResult result = pelloryWith(waylandWithoutKWin, arguments);
        EXPECT_EQ(result.status, 1) << arguments.join(' ').toStdString();
        EXPECT_EQ(result.err, unavailableLine) << arguments.join(' ').toStdString();
    }
    EXPECT_EQ(readStates(), "garbage");
    QStringList files = data.entryList(QDir::Files);
    files.removeOne("writer.lock"); // the per-user lock every command takes first
    EXPECT_EQ(files, QStringList{"states.json"});

    // The same desktop as an X11 session is served as always.
    ASSERT_TRUE(writeStates("[]"));
    const CommandResult x11 = pellory({"capture", "x"});
    EXPECT_EQ(x11.status, 0) << x11.err.toStdString();
    EXPECT_EQ(savedStates().size(), 1u);
}

} // namespace
} // namespace pellory::test
