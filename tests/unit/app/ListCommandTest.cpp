/*
 * Runs the list command through CommandLine and checks the exit code, both output streams and what
 * became of the states file. A test first prepares the file with writeStates(), or leaves it out,
 * and then calls run(), which builds a new command line and store each time. The cases go from
 * text and JSON output to files that are missing, undecodable, too large or unreadable.
 */
#include "app/commandline/ListCommand.h"

#include "model/WorkspaceJson.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/fakes/SampleWorkspaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sstream>

namespace pellory::test {
namespace {

class ListCommandTest : public ::testing::Test, protected FakePlatform {
protected:
    QTemporaryDir root;
    // run() appends to these and nothing clears them, so a second run in one test would see the
    // first one's text as well.
    std::ostringstream out, err;

    int run(const QStringList& arguments) {
        CommandLine commandLine("pellory", "0");
        // The store is handed over as a factory, and all objects built here live until run() has
        // returned.
        LazyStore store([this] { return std::make_unique<WorkspaceStore>(environment(root.path())); });
        commandLine.addCommand(listCommand(store.access()));
        return commandLine.run(arguments, out, err);
    }

    // Has to match the place where a store built from environment(root.path()) looks for its file.
    QString statesPath() const { return root.filePath("Pellory/states.json"); }

    void writeStates(const QByteArray& bytes) {
        // A failed ASSERT only leaves this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(QDir(root.path()).mkpath("Pellory"));
        QFile file(statesPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(ListCommandTest, PrintsOneLinePerWorkspaceInListOrder) {
    WorkspaceState desk = sampleWorkspace("Desk", 3);
    WorkspaceState couch = sampleWorkspace("Couch\nwith a line break", 1);
    // Cut to one launch so that the line reads "1 app, 1 window", against the plurals of the first
    // workspace. The line break in the name must become a space to keep one line per workspace.
    couch.launches.resize(1);
    writeStates(WorkspaceJson::encodeStates({desk, couch}));

    EXPECT_EQ(run({"list"}), 0);
    EXPECT_EQ(out.str(), "1. Desk — 2 apps, 3 windows\n"
                         "2. Couch with a line break — 1 app, 1 window\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(ListCommandTest, NoFileListsNothing) {
    EXPECT_EQ(run({"list"}), 0);
    EXPECT_EQ(out.str(), "");
}

TEST_F(ListCommandTest, JsonIsExactlyWhatSaveWrites) {
    const WorkspaceState old = sampleWorkspace("Old");
    // Written by hand, compactly: the output is the store's own form, not these bytes.
    const QByteArray compact =
        QJsonDocument::fromJson(WorkspaceJson::encodeStates({old, sampleWorkspace("New")}))
            .toJson(QJsonDocument::Compact);
    writeStates(compact);

    EXPECT_EQ(run({"list", "--json"}), 0);
    EXPECT_EQ(out.str(), WorkspaceJson::encodeStates({old, sampleWorkspace("New")}).toStdString());
}

TEST_F(ListCommandTest, JsonOfNoWorkspacesIsAnEmptyArray) {
    EXPECT_EQ(run({"list", "--json"}), 0);
    // A missing file is no error for --json either: the output is the encoder's own form of an
    // empty list.
    EXPECT_EQ(out.str(), WorkspaceJson::encodeStates({}).toStdString());
}

TEST_F(ListCommandTest, UndecodableFileFailsAndSaysWhereItWent) {
    // Valid JSON with a number where the name should be text, so it is the decoding that fails and
    // not the parsing.
    writeStates("[{\"name\": 5}]");
    EXPECT_EQ(run({"list"}), 1);
    EXPECT_EQ(out.str(), "");
    const QString aside = root.filePath("Pellory/states.json.corrupt-20240501T093000Z");
    EXPECT_NE(err.str().find("Could not read saved states."), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(aside.toStdString()), std::string::npos) << err.str();
    EXPECT_TRUE(QFileInfo::exists(aside));
    // The bad file was moved, not copied, so its old path is free again.
    EXPECT_FALSE(QFileInfo::exists(statesPath()));
}

TEST_F(ListCommandTest, FileOverTheSizeBoundFailsAndStaysInPlace) {
    writeStates("[]");
    QFile file(statesPath());
    // One byte over the limit: 67108864 + 1 = 67108865.
    ASSERT_TRUE(file.resize(WorkspaceStore::maxStatesFileBytes + 1)); // sparse
    EXPECT_EQ(run({"list"}), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              QStringLiteral("Could not read saved states.\nCould not read %1: the file is larger than "
                             "67108864 bytes. It is left as it is, and nothing is saved over it.\n")
                  .arg(statesPath())
                  .toStdString());
    EXPECT_EQ(QFileInfo(statesPath()).size(), WorkspaceStore::maxStatesFileBytes + 1);
    // Unlike an undecodable file, this one is not set aside: no second file may appear in the
    // folder.
    EXPECT_EQ(QDir(root.filePath("Pellory")).entryList(QDir::Files), QStringList{"states.json"});
}

TEST_F(ListCommandTest, UnreadableFileFails) {
    // Creates a folder at the file's path, which cannot be read as a file whatever rights the test
    // runs with.
    ASSERT_TRUE(QDir().mkpath(statesPath()));
    EXPECT_EQ(run({"list", "--json"}), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("Could not read " + statesPath().toStdString()), std::string::npos) << err.str();
}

TEST_F(ListCommandTest, ExtraArgumentIsAUsageError) {
    EXPECT_EQ(run({"list", "Desk"}), CommandLine::usageError);
    EXPECT_EQ(out.str(), "");
}

} // namespace
} // namespace pellory::test
