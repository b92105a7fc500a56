/*
 * Checks how DesktopEntryIndex reads desktop entries from the data folders and looks them up by
 * id, window class or executable. Tests write entries and programs into the fixture's private
 * folders and then query an index, usually one created after the files exist. The fixture's folder
 * names stand for precedence: "home" comes before "first", and "first" before "second". One test
 * keeps a single index alive while files come and go, to show that lookups notice changes.
 */
#include "platform/linux/DesktopEntryIndex.h"

#include "DesktopEntriesFixture.h"

#include <QFileInfo>

namespace pellory::test {

using DesktopEntryIndexTest = DesktopEntriesFixture;

// An id is the file name without ".desktop", and the first folder that has the file decides about
// it. For "masked" that is the hidden entry in "first", so the visible one in "second" must stay
// out of reach.
TEST_F(DesktopEntryIndexTest, FirstFolderOwnsAnIdAndHiddenEntriesMaskLowerOnes) {
    writeEntry("home", "dup.desktop", "Name=From home\nExec=true\n");
    writeEntry("first", "dup.desktop", "Name=From first\nExec=true\n");
    writeEntry("first", "masked.desktop", "Name=Masked\nExec=true\nHidden=true\n");
    writeEntry("second", "masked.desktop", "Name=Shadowed\nExec=true\n");
    writeEntry("second", "only-second.desktop", "Name=Second\nExec=true\n");
    DesktopEntryIndex index;
    ASSERT_TRUE(index.byId("dup"));
    EXPECT_EQ(index.byId("dup")->name, QStringLiteral("From home"));
    EXPECT_FALSE(index.byId("masked")) << "a Hidden entry removes the ID, it does not fall through";
    EXPECT_EQ(index.byId("only-second")->name, QStringLiteral("Second"));
}

// The first entry parses but its TryExec program does not exist; the second does not parse at all.
// Both are left out without disturbing the index.
TEST_F(DesktopEntryIndexTest, SkipsWhatCannotBeLaunched) {
    writeEntry("home", "missing-tryexec.desktop", "Name=A\nExec=true\nTryExec=/nonexistent/program\n");
    writeEntry("home", "broken.desktop", "this is no key file\n");
    DesktopEntryIndex index;
    EXPECT_FALSE(index.byId("missing-tryexec"));
    EXPECT_FALSE(index.byId("broken"));
}

// The id comes from the path below the applications folder, with the slash turned into a dash:
// kde/okular.desktop becomes kde-okular.
TEST_F(DesktopEntryIndexTest, SubfolderEntriesGetDashedIds) {
    writeEntry("first", "kde/okular.desktop", "Name=Okular\nExec=true\n");
    DesktopEntryIndex index;
    ASSERT_TRUE(index.byId("kde-okular"));
    EXPECT_EQ(index.byId("kde-okular")->name, QStringLiteral("Okular"));
}

// Both entries claim the class "Shared". The one from the lower folder wins because a-app sorts
// before b-app, so folder precedence settles who owns an id but not which id a class finds.
TEST_F(DesktopEntryIndexTest, FindsEntriesByWindowClassExactlyAndInIdOrder) {
    writeEntry("home", "b-app.desktop", "Name=B\nExec=true\nStartupWMClass=Shared\n");
    writeEntry("first", "a-app.desktop", "Name=A\nExec=true\nStartupWMClass=Shared\n");
    DesktopEntryIndex index;
    ASSERT_TRUE(index.byStartupWMClass("Shared"));
    EXPECT_EQ(index.byStartupWMClass("Shared")->id, QStringLiteral("a-app"));
    EXPECT_FALSE(index.byStartupWMClass("shared")) << "class names are compared exactly";
    EXPECT_FALSE(index.byStartupWMClass(QString()));
}

TEST_F(DesktopEntryIndexTest, ResolvesTheExecProgramToItsFile) {
    const QString program = writeProgram("realprog");
    // The entry runs the link, yet the lookup uses the real file: "alias" is found on $PATH and
    // resolved to realprog before it is compared.
    QFile::link(program, path("bin/alias"));
    writeEntry("home", "by-path.desktop", "Name=P\nExec=alias --flag %U\n");
    // The script text inside the quotes must not be searched for programs. If it were, two entries
    // would run realprog and the lookup for it below would find neither.
    writeEntry("home", "by-shell.desktop", "Name=S\nExec=sh -c 'realprog'\n");
    DesktopEntryIndex index;
    const QString canonical = QFileInfo(program).canonicalFilePath();
    ASSERT_TRUE(index.byExecutable(canonical));
    EXPECT_EQ(index.byExecutable(canonical)->id, QStringLiteral("by-path"));
    // A shell runs every script: it names no application.
    EXPECT_FALSE(index.byExecutable(QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath()));
    EXPECT_FALSE(index.byExecutable(QString()));
}

// Arguments play no part in the comparison, so "runtime /opt/first" and "runtime /opt/second"
// count as the same program and leave it ambiguous, even across folders. The own-app entry shows
// that this affects only the shared program.
TEST_F(DesktopEntryIndexTest, AProgramThatSeveralEntriesRunNamesNoneOfThem) {
    const QString shared = writeProgram("runtime");
    const QString own = writeProgram("own");
    writeEntry("home", "first-app.desktop", "Name=First\nExec=runtime /opt/first\n");
    writeEntry("first", "second-app.desktop", "Name=Second\nExec=runtime /opt/second\n");
    writeEntry("home", "own-app.desktop", "Name=Own\nExec=own\n");
    DesktopEntryIndex index;
    EXPECT_FALSE(index.byExecutable(QFileInfo(shared).canonicalFilePath()));
    ASSERT_TRUE(index.byExecutable(QFileInfo(own).canonicalFilePath()));
    EXPECT_EQ(index.byExecutable(QFileInfo(own).canonicalFilePath())->id, QStringLiteral("own-app"));
}

// No reload is requested between the steps, so byId itself has to notice the changes. At the first
// lookup the "second" applications folder does not exist yet, which means a folder that appears
// later must be picked up too.
TEST_F(DesktopEntryIndexTest, SeesEntriesAddedAndRemovedLater) {
    DesktopEntryIndex index;
    EXPECT_FALSE(index.byId("late"));
    writeEntry("second", "late.desktop", "Name=Late\nExec=true\n");
    EXPECT_TRUE(index.byId("late"));
    QFile::remove(path("second/applications/late.desktop"));
    // Each call sets a folder time one second later than the previous call did, so the removal is
    // noticed however coarse the file system's clock is.
    touchFolder(path("second/applications"));
    EXPECT_FALSE(index.byId("late"));
}

TEST_F(DesktopEntryIndexTest, NameIsLocalized) {
    const QByteArray saved = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", "de");
    writeEntry("home", "localized.desktop", "Name=Files\nName[de]=Dateien\nExec=true\n");
    DesktopEntryIndex index;
    const auto entry = index.byId("localized");
    // Restored before the assertions, because a failing ASSERT leaves the test at once and would
    // carry the German setting into later tests. The lookup above must come before this line, so
    // the name is chosen while the setting is active.
    qputenv("LANGUAGE", saved);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("Dateien"));
}

} // namespace pellory::test
