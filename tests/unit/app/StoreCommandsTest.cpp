/*
 * Runs capture, restore, delete and displays through a CommandLine and checks the exit status,
 * what lands on the output and error streams, and the bytes left in states.json. The store works
 * in a temporary folder, while screens, windows and analytics are fakes that a test adjusts before
 * it calls run(). Because the store is opened lazily, a test that needs saved workspaces writes
 * the file first and then runs the command that loads it. findWorkspace, which turns a typed name
 * or number into an index, is tested directly at the end from a table.
 */
#include "app/commandline/StoreCommands.h"

#include "model/WorkspaceJson.h"
#include "platform/PrivateFiles.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/fakes/SampleWorkspaces.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sstream>

namespace pellory::test {
namespace {

class StoreCommandsTest : public ::testing::Test, protected FakePlatform {
protected:
    // Declared before the store, so it is destroyed after it and the folder outlives whatever the
    // store still holds.
    QTemporaryDir root;
    // The factory runs when a command first asks for the store, not when the fixture is built, so
    // writeStates() can still put a file in place.
    LazyStore store{[this] { return std::make_unique<WorkspaceStore>(environment(root.path())); }};
    // Both streams accumulate over several run() calls. A test that runs twice clears them or
    // expects the joined text.
    std::ostringstream out, err;

    void SetUp() override {
        // The second screen starts at x 1920, where the first one ends. The differing sizes,
        // scales and ids show up again in the expected text of the displays command.
        screens.screenList = {{7u, "DP-1", QRectF(0, 0, 1920, 1080), 1.0},
                              {9u, "HDMI-1", QRectF(1920, 0, 1280, 1024), 2.0}};
        // The 100 here has to match the one in the window entry and in showWindows(), and 11 is
        // the window that ties those two together.
        windowServer.apps = {{100, QString("pellory-test-alpha"), QString("Alpha"), true}};
        windowServer.windowList = {{11, 100, QRectF(10, 20, 800, 600), QString("Alpha 1"), 0}};
        windowServer.showWindows(100, {11});
    }

    // Builds a new CommandLine for each call but passes the same store, so a second run sees what
    // the first one captured or deleted.
    int run(const QStringList& arguments) {
        CommandLine commandLine("pellory", "0");
        addAllCommands(commandLine, store.access(), [this](std::ostream&) { return &screens; });
        return commandLine.run(arguments, out, err);
    }

    // Returns void because ASSERT macros need that. A failed assertion leaves just this helper,
    // not the test that called it. The file is closed when the function ends, so its bytes are on
    // disk before a command reads them.
    void writeStates(const std::vector<WorkspaceState>& states) {
        ASSERT_TRUE(QDir(root.path()).mkpath("Pellory"));
        QFile file(root.filePath("Pellory/states.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WorkspaceJson::encodeStates(states));
    }
    // A file that cannot be opened reads as empty bytes, which is what the tests compare against
    // when nothing should have been saved.
    QByteArray savedStates() const {
        QFile file(root.filePath("Pellory/states.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(StoreCommandsTest, CapturePrintsTheStatusAndSaves) {
    // The spaces around the name are trimmed before it is stored and printed.
    EXPECT_EQ(run({"capture", "  Desk  "}), 0);
    EXPECT_EQ(out.str(), "Saved Desk \u00B7 2 displays.\n");
    EXPECT_EQ(err.str(), "");
    // Stops the test if the list is empty, since the next lines index its first element.
    ASSERT_EQ(store.opened()->states().size(), 1u);
    EXPECT_EQ(store.opened()->states()[0].icon, "rectangle.3.group");
    EXPECT_EQ(store.opened()->states()[0].accentHex, "#5B8CFF");
    // Comparing with the encoded in-memory list shows that disk and store agree byte for byte.
    EXPECT_EQ(savedStates(), WorkspaceJson::encodeStates(store.opened()->states()));
}

TEST_F(StoreCommandsTest, CaptureFailureGoesToStderr) {
    // Without the permission the capture itself fails, so states.json is not created and the
    // status text moves from out to err.
    windowServer.trusted = false;
    EXPECT_EQ(run({"capture", "Desk"}), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "Capture failed. Pellory needs Accessibility permission to read and restore window "
                         "positions.\n");
    EXPECT_EQ(savedStates(), QByteArray());
}

TEST_F(StoreCommandsTest, CaptureNeedsAName) {
    // A name of nothing but spaces is a usage error, and it is refused before the store is opened.
    EXPECT_EQ(run({"capture", "   "}), CommandLine::usageError);
    EXPECT_EQ(store.opened(), nullptr);
}

TEST_F(StoreCommandsTest, CaptureThatCannotBeSavedFails) {
    // A plain file occupies the path where the folder has to go, so creating the folder fails
    // whatever rights the user running the tests has.
    QFile blocker(root.filePath("Pellory"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(run({"capture", "Desk"}), 1);
    EXPECT_EQ(out.str(), "") << "a capture that was not saved is not announced as saved";
    // The outcome comes first and the cause on its own line. Both paths go into one arg() call, so
    // a percent sign inside the temporary path is not substituted a second time.
    EXPECT_EQ(err.str(),
              QStringLiteral("Could not save workspace states.\nCould not write %1: %2 is not a folder\n")
                  .arg(root.filePath("Pellory/states.json"), root.filePath("Pellory"))
                  .toStdString());
}

/** A store command that writes states.json, run on a full disk. */
struct FullDiskCase {
    const char* name;
    QStringList arguments;
};

// Lets the test framework print the case by its name in a failure message.
std::ostream& operator<<(std::ostream& os, const FullDiskCase& c) {
    return os << c.name;
}

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class FullDiskCommandTest : public StoreCommandsTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDiskCommandTest, FailsWithTheReasonAndLeavesTheFile) {
    // The two workspaces are on disk before the failing call is installed, and their bytes are
    // kept for the comparison at the end.
    writeStates({sampleWorkspace("Desk"), sampleWorkspace("Couch")});
    const QByteArray before = savedStates();
    PrivateFiles::WriteCalls full = PrivateFiles::WriteCalls::system();
    // Just fsync is replaced and the other calls stay the system's, so the failure appears when
    // data is flushed. The ENOSPC set here becomes the "No space left on device" of the expected
    // message.
    full.fsync = [](int) {
        errno = ENOSPC;
        return -1;
    };
    // Has to be a named variable. A temporary would be gone at the end of this statement, before
    // run() writes.
    const PrivateFiles::ScopedWriteCalls faulty(full);
    EXPECT_EQ(run(GetParam().arguments), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              QStringLiteral("Could not save workspace states.\nCould not write %1: No space left on "
                             "device\n")
                  .arg(root.filePath("Pellory/states.json"))
                  .toStdString());
    EXPECT_EQ(savedStates(), before);
}

// The second row differs from the stored Desk in case alone. The third removes an entry, so a
// shorter list has to survive the same failure.
const FullDiskCase fullDiskCases[] = {
    {"NewCapture", {"capture", "Desk 2"}},
    {"UpdatingCapture", {"capture", "desk"}},
    {"Delete", {"delete", "Couch"}},
};

// The returned text becomes part of the test's name, so names must be unique within the table and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Commands, FullDiskCommandTest, ::testing::ValuesIn(fullDiskCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(StoreCommandsTest, CaptureRefusesANameOverTheBound) {
    // The bound is inclusive: 257 characters are refused with nothing written, while 256 pass in
    // the last line.
    EXPECT_EQ(run({"capture", QString(257, QChar(u'x'))}), CommandLine::usageError);
    EXPECT_EQ(err.str(), "pellory: workspace names are limited to 256 characters\n");
    EXPECT_EQ(savedStates(), QByteArray());
    EXPECT_EQ(run({"capture", QString(256, QChar(u'x'))}), 0);
}

TEST_F(StoreCommandsTest, NamesArePrintedWithoutTerminalControls) {
    // Each control or direction character becomes one space and the rest stays. The bell and
    // U+202E stand side by side, as do U+2069 and the line break, which explains the two double
    // spaces in the printed name.
    const QString hostile = QStringLiteral("Desk\x1b]0;owned\x07\u202Egpj.exe\u2066x\u2069\n2");
    EXPECT_EQ(run({"capture", hostile}), 0);
    EXPECT_EQ(out.str(), "Saved Desk ]0;owned  gpj.exe x  2 \u00B7 2 displays.\n");
    out.str("");
    // Deleting by position avoids typing the name. It is gone afterwards, so the next delete fails
    // and shows that a name echoed in an error is cleaned too.
    EXPECT_EQ(run({"delete", "1"}), 0);
    EXPECT_EQ(out.str(), "Deleted Desk ]0;owned  gpj.exe x  2.\n");
    EXPECT_EQ(run({"delete", hostile}), 1);
    EXPECT_EQ(err.str(), "pellory: no workspace is named or numbered \"Desk ]0;owned  gpj.exe x  2\"\n");
}

// One restore command with its exact status and output. The name is more than a label, because
// Outcome reads its prefix.
struct RestoreCase {
    const char* name;
    QStringList arguments;
    int status;
    const char* out;
    const char* err;
    const char* behavior; ///< the restore signal's value, nullptr when none was sent
};

std::ostream& operator<<(std::ostream& os, const RestoreCase& c) {
    return os << c.name;
}

class RestoreCommandTest : public StoreCommandsTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreCommandTest, Outcome) {
    const RestoreCase& c = GetParam();
    // Desk, 2 and Couch take positions 1 to 3, so "3" reaches Couch and "4" lies past the end.
    writeStates({sampleWorkspace("Desk"), sampleWorkspace("2"), sampleWorkspace("Couch")});
    // The case name switches the permission off, so renaming a row to or from this prefix changes
    // what it tests.
    if (QString(c.name).startsWith("Untrusted"))
        windowServer.trusted = false;
    EXPECT_EQ(run(c.arguments), c.status);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
    if (c.behavior) {
        // Exactly one signal must exist before the first one is read.
        ASSERT_EQ(analytics.signalsSent.size(), 1u);
        EXPECT_EQ(analytics.signalsSent[0].parameters.value("behavior"), c.behavior);
    } else {
        EXPECT_TRUE(analytics.signalsSent.empty());
    }
}

// The behavior option works before or after the workspace, with a space or an equals sign, and
// leaving it out means a full restore. Without the permission a full restore fails, while a
// launch-only one still succeeds and sends its signal.
const RestoreCase restoreCases[] = {
    {"ByNameInAnyCase", {"restore", "couch"}, 0, "Restored Couch.\n", "", "Full Restore"},
    {"ByPosition", {"restore", "3"}, 0, "Restored Couch.\n", "", "Full Restore"},
    {"NameBeforePosition", {"restore", "2"}, 0, "Restored 2.\n", "", "Full Restore"},
    {"LayoutBehavior", {"restore", "Desk", "--behavior", "layout"}, 0, "Restored Desk.\n", "", "Layout Only"},
    {"LaunchBehavior", {"restore", "--behavior=launch", "1"}, 0, "Restored Desk.\n", "", "Launch Only"},
    {"Unknown",
     {"restore", "Kitchen"},
     1,
     "",
     "pellory: no workspace is named or numbered \"Kitchen\"\n",
     nullptr},
    {"PositionBeyondTheEnd",
     {"restore", "4"},
     1,
     "",
     "pellory: no workspace is named or numbered \"4\"\n",
     nullptr},
    {"UntrustedFull",
     {"restore", "Desk"},
     1,
     "",
     "Restore failed. Accessibility permission is required to reposition windows.\n",
     nullptr},
    {"UntrustedLaunchOnlyWorks",
     {"restore", "Desk", "--behavior", "launch"},
     0,
     "Restored Desk.\n",
     "",
     "Launch Only"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RestoreCommandTest, ::testing::ValuesIn(restoreCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(StoreCommandsTest, RestoreRejectsAnUnknownBehavior) {
    writeStates({sampleWorkspace("Desk")});
    // Desk exists, so the usage error comes from the option's value alone, and no restore signal
    // is sent.
    EXPECT_EQ(run({"restore", "Desk", "--behavior", "everything"}), CommandLine::usageError);
    EXPECT_TRUE(analytics.signalsSent.empty());
}

TEST_F(StoreCommandsTest, DeleteByPositionSaves) {
    writeStates({sampleWorkspace("Desk"), sampleWorkspace("Couch")});
    EXPECT_EQ(run({"delete", "2"}), 0);
    EXPECT_EQ(out.str(), "Deleted Couch.\n");
    // Relies on sampleWorkspace() giving equal states for equal names, since the expected bytes
    // come from a second call.
    EXPECT_EQ(savedStates(), WorkspaceJson::encodeStates({sampleWorkspace("Desk")}));
}

TEST_F(StoreCommandsTest, DeleteThatCannotBeSavedFails) {
    writeStates({sampleWorkspace("Desk")});
    std::ostringstream ignored;
    ASSERT_TRUE(store.access()(ignored)); // loaded; now the folder turns into a file
    // The folder has to go first, because a file cannot be created under a name that a folder
    // still holds. The loaded list stays in memory, so Desk is found and the failure comes from
    // saving.
    ASSERT_TRUE(QDir(root.filePath("Pellory")).removeRecursively());
    QFile blocker(root.filePath("Pellory"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(run({"delete", "Desk"}), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              QStringLiteral("Could not save workspace states.\nCould not write %1: %2 is not a folder\n")
                  .arg(root.filePath("Pellory/states.json"), root.filePath("Pellory"))
                  .toStdString());
}

TEST_F(StoreCommandsTest, EveryStoreCommandRefusesAListThatCouldNotBeRead) {
    for (const QStringList& arguments :
         {QStringList{"capture", "Desk"}, QStringList{"restore", "1"}, QStringList{"delete", "1"}}) {
        // Set up again in each round, because the previous command moved the unreadable file away.
        ASSERT_TRUE(QDir(root.path()).mkpath("Pellory"));
        QFile file(root.filePath("Pellory/states.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("garbage");
        // Closed by hand, since the QFile lives until the end of the round and the command reads
        // the file before that.
        file.close();
        // A separate store for each round. One that is already open would not read the new
        // garbage.
        LazyStore fresh{[this] { return std::make_unique<WorkspaceStore>(environment(root.path())); }};
        CommandLine commandLine("pellory", "0");
        addAllCommands(commandLine, fresh.access(), [this](std::ostream&) { return &screens; });
        std::ostringstream commandOut, commandErr;
        EXPECT_EQ(commandLine.run(arguments, commandOut, commandErr), 1) << arguments.join(' ').toStdString();
        EXPECT_NE(commandErr.str().find("Could not read saved states."), std::string::npos);
        // The store stays open with an empty list even though the command refused to work on it.
        EXPECT_TRUE(fresh.opened()->states().empty());
        EXPECT_FALSE(QFile::exists(root.filePath("Pellory/states.json"))); // moved aside, nothing written
    }
}

TEST_F(StoreCommandsTest, DisplaysAsText) {
    EXPECT_EQ(run({"displays"}), 0);
    // The summary line gives sizes with one decimal, while the numbered lines below use whole
    // numbers and count from 1.
    EXPECT_EQ(out.str(), "DP-1 1920.0x1080.0 + HDMI-1 1280.0x1024.0\n"
                         "1. DP-1 — 1920x1080 at 0,0, primary, scale 1, id 7\n"
                         "2. HDMI-1 — 1280x1024 at 1920,0, scale 2, id 9\n");
    EXPECT_EQ(store.opened(), nullptr); // no store needed
}

TEST_F(StoreCommandsTest, DisplaysAsJsonIsTheSavedSignature) {
    ASSERT_EQ(run({"capture", "Desk"}), 0);
    // Drops the capture message so that what follows parses as JSON on its own.
    out.str("");
    EXPECT_EQ(run({"displays", "--json"}), 0);
    const QJsonObject saved =
        QJsonDocument::fromJson(savedStates()).array().at(0).toObject().value("displaySignature").toObject();
    // Comparing parsed objects ignores spacing and key order, so the indentation is checked
    // separately below.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).object(), saved);
    EXPECT_EQ(out.str().substr(0, 2), "{\n"); // indented like the file
}

// The argument counts positions from 1, while expected is an index from 0 and nullopt means no
// match.
struct FindCase {
    const char* name;
    QStringList names;
    QString argument;
    std::optional<std::size_t> expected;
};

std::ostream& operator<<(std::ostream& os, const FindCase& c) {
    return os << c.name;
}

class FindWorkspaceTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindWorkspaceTest, Index) {
    std::vector<WorkspaceState> states;
    for (const QString& name : GetParam().names)
        states.push_back(sampleWorkspace(name));
    EXPECT_EQ(findWorkspace(states, GetParam().argument), GetParam().expected);
}

// Names are compared first and without regard to case: "DESK" gives index 1, the earlier of two
// matches, and "1" finds the workspace named 1 at index 1 instead of position 1. Otherwise plain
// digits are a position, so "2" gives index 1. Zero, a sign, even in "+1", and a number too large
// for 64 bits give no match.
const FindCase findCases[] = {
    {"FirstOfTwoEqualNames", {"A", "desk", "Desk"}, "DESK", 1},
    {"Position", {"A", "B"}, "2", 1},
    {"PositionZero", {"A", "B"}, "0", std::nullopt},
    {"NegativePosition", {"A", "B"}, "-1", std::nullopt},
    {"SignedPosition", {"A", "B"}, "+1", std::nullopt},
    {"PositionPastTheEnd", {"A", "B"}, "3", std::nullopt},
    {"HugePosition", {"A"}, "99999999999999999999", std::nullopt},
    {"NumericNameFirst", {"A", "1"}, "1", 1},
    {"EmptyList", {}, "1", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, FindWorkspaceTest, ::testing::ValuesIn(findCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace pellory::test
