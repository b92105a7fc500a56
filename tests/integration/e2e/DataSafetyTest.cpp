/*
 * Runs the real binary against a list of saved workspaces that cannot be written, cannot be parsed
 * or is shared with a running instance, and checks exit status, output and the file afterwards.
 * The full-disk test points each command at a small tmpfs through XDG_DATA_HOME, so it reads the
 * file by path instead of through savedStates(), which looks in the test process's own data
 * folder. The other tests use that folder, and pelloryWith() changes the environment of one child
 * process at a time.
 */
#include "E2eFixture.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

// A file that cannot be opened looks like an empty one, so a caller comparing two readings must
// first check that the earlier one held something.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the order of the list, so comparing the result checks the position of each workspace as
// well as its presence.
QStringList namesIn(const std::vector<WorkspaceState>& states) {
    QStringList names;
    for (const WorkspaceState& state : states)
        names << state.name;
    return names;
}

class DataSafetyTest : public E2eTest {};

// --- A full disk --------------------------------------------------------------------

class FullDiskTest : public DataSafetyTest {
protected:
    void SetUp() override {
        DataSafetyTest::SetUp();
        ASSERT_TRUE(mountPoint.isValid());
        QProcess mount;
        mount.start("mount", {"-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", mountPoint.path()});
        mount.waitForFinished(10000);
        if (mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
            GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs root): "
                         << mount.readAllStandardError().trimmed().toStdString();
        // Set only once the mount has succeeded: TearDown() also runs after a skip and must not
        // unmount what was never mounted.
        mounted = true;
    }
    void TearDown() override {
        // The unmount has to come before mountPoint is destroyed, as a folder with a file system
        // mounted on it cannot be removed.
        if (mounted) {
            EXPECT_TRUE(sh(QStringLiteral("umount '%1'").arg(mountPoint.path())));
        }
    }

    CommandResult run(const QStringList& arguments) {
        return pelloryWith([&](QProcessEnvironment& env) { env.insert("XDG_DATA_HOME", mountPoint.path()); },
                           arguments);
    }
    QString statesPath() const { return mountPoint.filePath("Pellory/states.json"); }

    /** Writes a filler file until the file system refuses more. */
    void fillDisk() {
        // Unbuffered, so a full disk shows in the result of the write() that hits it. The file
        // closes when this method returns; left open, it would keep the tmpfs busy and umount
        // would fail.
        QFile filler(mountPoint.filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(1024, 'f');
        while (filler.write(block) == block.size()) {
        }
        // What is left is less than a block; take that too.
        while (filler.write("f", 1) == 1) {
        }
    }

    QTemporaryDir mountPoint;
    bool mounted = false;
};

TEST_F(FullDiskTest, CommandsFailWithTheReasonAndTheFileStaysWhole) {
    startAlphaAndBeta();
    ASSERT_EQ(run({"capture", "Desk"}).status, 0);
    ASSERT_EQ(run({"capture", "Couch"}).status, 0);
    const QByteArray before = contentOf(statesPath());
    ASSERT_FALSE(before.isEmpty());
    fillDisk();

    // A new name, a name that differs from a saved one only in case, and a delete. The delete must
    // fail as well, although it would leave a shorter list.
    for (const QStringList& arguments :
         {QStringList{"capture", "Third"}, QStringList{"capture", "desk"}, QStringList{"delete", "Couch"}}) {
        const CommandResult result = run(arguments);
        const std::string command = arguments.join(' ').toStdString();
        EXPECT_NE(result.status, 0) << command;
        EXPECT_EQ(result.out, "") << command << ": a failed save is never announced";
        EXPECT_TRUE(result.err.startsWith("Could not save workspace states.\n")) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(statesPath())) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("No space left on device")) << result.err.toStdString();
        // Compared after each command, so the failure message names the one that touched the file.
        EXPECT_EQ(contentOf(statesPath()), before) << command;
    }
    // Nothing was moved aside or left behind, and the next start finds both workspaces.
    EXPECT_EQ(QDir(mountPoint.filePath("Pellory")).entryList(QDir::Files),
              (QStringList{"states.json", "writer.lock"}));
    // The filler still occupies the disk here, so listing has to work without any space to write.
    const CommandResult list = run({"list"});
    EXPECT_EQ(list.status, 0) << list.err.toStdString();
    // The latest capture comes first. Three windows are Alpha's two plus Beta's one.
    EXPECT_EQ(list.out, "1. Couch — 2 apps, 3 windows\n2. Desk — 2 apps, 3 windows\n");
}

// --- One writer, whatever the environment ----------------------------------------

TEST_F(DataSafetyTest, CommandWithoutRuntimeFolderGoesThroughTheRunningInstance) {
    startAlphaAndBeta();
    Instance instance;
    ASSERT_TRUE(instance.isReady());
    ASSERT_EQ(pellory({"capture", "Desk"}).status, 0);

    // As from cron or ssh: no XDG_RUNTIME_DIR, so another socket folder, but the same data.
    const auto noRuntime = [](QProcessEnvironment& env) { env.remove("XDG_RUNTIME_DIR"); };
    const CommandResult cron = pelloryWith(noRuntime, {"capture", "Cron"});
    ASSERT_EQ(cron.status, 0) << cron.err.toStdString();
    EXPECT_EQ(cron.out, "Saved Cron \u00B7 1 display.\n");
    const CommandResult removed = pelloryWith(noRuntime, {"delete", "Desk"});
    ASSERT_EQ(removed.status, 0) << removed.err.toStdString();

    // The instance's next save keeps what the other command did.
    ASSERT_EQ(pellory({"capture", "Later"}).status, 0);
    // Had the instance saved from a list it remembered, Desk would be back and Cron would be gone.
    EXPECT_EQ(namesIn(savedStates()), (QStringList{"Later", "Cron"}));
    EXPECT_EQ(pelloryWith(noRuntime, {"list"}).out,
              "1. Later — 2 apps, 3 windows\n2. Cron — 2 apps, 3 windows\n");
}

// --- An unusable list -----------------------------------------------------------------

/** stderr with the moment in a moved-aside file's name made neutral. */
QString withoutMoment(QString text) {
    // Both the time and the optional number after it are replaced, so messages from runs at
    // different moments compare equal even if just one carries the number.
    return text.replace(QRegularExpression("corrupt-[0-9]{8}T[0-9]{6}Z(-[0-9]+)?"), "corrupt-MOMENT");
}

TEST_F(DataSafetyTest, InstanceRefusesAnUnreadableListAsACommandAloneDoes) {
    ASSERT_TRUE(writeStates("garbage"));
    const CommandResult alone = pellory({"list"});
    EXPECT_EQ(alone.status, 1);
    EXPECT_TRUE(alone.err.startsWith("Could not read saved states.\n")) << alone.err.toStdString();

    // Written again because the command above may have moved the bad file aside; the instance has
    // to meet the same content.
    ASSERT_TRUE(writeStates("garbage"));
    Instance instance;
    ASSERT_TRUE(instance.isReady());
    // The file is not rewritten between the two commands, so the second must report the same error
    // as the first.
    for (const QStringList& arguments : {QStringList{"list"}, QStringList{"list", "--json"}}) {
        const CommandResult throughInstance = pellory(arguments);
        EXPECT_EQ(throughInstance.status, 1) << arguments.join(' ').toStdString();
        EXPECT_EQ(throughInstance.out, "");
        EXPECT_EQ(withoutMoment(throughInstance.err), withoutMoment(alone.err));
    }
}

TEST_F(DataSafetyTest, OverlongNameIsRefusedThroughTheInstance) {
    startAlphaAndBeta();
    Instance instance;
    ASSERT_TRUE(instance.isReady());
    // One character over the limit of 256, the shortest name that must be refused. Windows are
    // open, so the name is the only thing wrong with the capture.
    const CommandResult result = pellory({"capture", QString(257, QChar(u'n'))});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "pellory: workspace names are limited to 256 characters\n");
    EXPECT_TRUE(savedStates().empty());
}

} // namespace
} // namespace pellory::test
