/*
 * Checks how the login item creates, removes and moves a desktop entry in the autostart folder of
 * a configuration directory. Most tests point the item at a temporary directory, call enable(),
 * disable() or isEnabled(), and then read the files back, using GLib's parsers to learn what a
 * session would launch. The first two return nullopt on success and a message on failure. Reading
 * with isEnabled() can also change the disk: it moves or removes an old pellory.desktop that it
 * recognises as Pellory's own. Old entries and awkward program paths are covered by tables of
 * cases.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <glib.h>
#include <gtest/gtest.h>
#include <memory>

namespace pellory::test {
namespace {

/** The program an entry's Exec line runs, read the way GLib reads it when launching. */
std::optional<QStringList> launchedArguments(const QString& entryPath, QString* error) {
    GKeyFile* file = g_key_file_new();
    // Shared by the three GLib calls below. Each runs only if the one before it succeeded, so at
    // most one error is ever set, as GLib requires.
    GError* gerror = nullptr;
    std::optional<QStringList> result;
    if (g_key_file_load_from_file(file, QFile::encodeName(entryPath).constData(), G_KEY_FILE_NONE, &gerror)) {
        gchar* exec =
            g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, &gerror);
        gchar** argv = nullptr;
        if (exec && g_shell_parse_argv(exec, nullptr, &argv, &gerror)) {
            QStringList arguments;
            // Field codes are expanded after the words are split; %% is a literal percent sign.
            for (gchar** arg = argv; *arg; ++arg)
                arguments << QString::fromUtf8(*arg).replace(QStringLiteral("%%"), QStringLiteral("%"));
            // Set only once every step has worked, so a file that fails to load, a missing Exec
            // key and bad quoting all return nullopt.
            result = arguments;
            g_strfreev(argv);
        }
        // Also reached when the key was missing, since g_free() accepts null.
        g_free(exec);
    }
    // The caller's string is written only on failure, so it stays as it was after a good read.
    if (gerror) {
        *error = QString::fromUtf8(gerror->message);
        g_error_free(gerror);
    }
    g_key_file_free(file);
    return result;
}

/** A string key of the entry as GLib reads it, unescaped; nullopt when it is missing. */
std::optional<QString> entryString(const QString& entryPath, const char* key) {
    // The deleter frees the key file on each of the return paths below.
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), &g_key_file_free);
    if (!g_key_file_load_from_file(file.get(), QFile::encodeName(entryPath).constData(), G_KEY_FILE_NONE,
                                   nullptr))
        return std::nullopt;
    // GLib hands over a newly allocated string, which is copied into a QString before it is freed.
    gchar* value = g_key_file_get_string(file.get(), G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
    if (!value)
        return std::nullopt;
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

// A file that cannot be opened reads as empty. The callers compare with non-empty text, so a
// missing file still fails their checks.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folder first, because the autostart folder does not exist in a fresh
// temporary directory. A failed ASSERT leaves only this helper, not the calling test. Existing
// content is replaced.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class XdgAutostartLoginItemTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with an empty folder
    // that is deleted afterwards.
    QTemporaryDir configHome;
    // Spelled out here rather than taken from the item, so that a change of file name or folder in
    // the item makes tests fail.
    QString entryPath() const {
        return configHome.path() + QStringLiteral("/autostart/com.pellory.Pellory.desktop");
    }
    // The former file name in the same folder. A session starts every entry it finds there, so an
    // old one left beside the new one would start the program twice.
    QString legacyPath() const { return configHome.path() + QStringLiteral("/autostart/pellory.desktop"); }
    void writeEntry(const QByteArray& text) const { writeFile(entryPath(), text); }
};

TEST_F(XdgAutostartLoginItemTest, EnableWritesTheEntryAndDisableRemovesIt) {
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/pellory"), configHome.path());
    EXPECT_EQ(item.entryPath(), entryPath());
    EXPECT_FALSE(item.isEnabled());

    EXPECT_EQ(item.enable(), std::nullopt);
    EXPECT_TRUE(item.isEnabled());
    QString error;
    // Exactly one word is expected: the program path with no arguments.
    EXPECT_EQ(launchedArguments(entryPath(), &error), QStringList{QStringLiteral("/usr/bin/pellory")})
        << error.toStdString();

    EXPECT_EQ(item.enable(), std::nullopt) << "enabling twice is harmless";
    EXPECT_TRUE(item.isEnabled());

    EXPECT_EQ(item.disable(), std::nullopt);
    // Turning the item off deletes the file rather than marking it hidden.
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_FALSE(item.isEnabled());
}

TEST_F(XdgAutostartLoginItemTest, EntryCarriesWhatDesktopsLookFor) {
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/pellory"), configHome.path());
    ASSERT_EQ(item.enable(), std::nullopt);
    // Compared as text after GLib has unescaped it, so the booleans must be written in lower case.
    const std::pair<const char*, const char*> expected[] = {
        {G_KEY_FILE_DESKTOP_KEY_TYPE, "Application"},
        {G_KEY_FILE_DESKTOP_KEY_NAME, "Pellory"},
        {G_KEY_FILE_DESKTOP_KEY_COMMENT, "Workspace manager"},
        {G_KEY_FILE_DESKTOP_KEY_ICON, "com.pellory.Pellory"},
        {G_KEY_FILE_DESKTOP_KEY_TERMINAL, "false"},
        // GNOME skips an autostart entry without it after the user once turned it off.
        {"X-GNOME-Autostart-enabled", "true"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(entryString(entryPath(), key), QString::fromUtf8(value)) << key;
}

TEST_F(XdgAutostartLoginItemTest, DisablingWhatIsNotThereSucceeds) {
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/pellory"), configHome.path());
    // Not even the autostart folder exists yet, and a missing entry still counts as success.
    EXPECT_EQ(item.disable(), std::nullopt);
}

TEST_F(XdgAutostartLoginItemTest, HiddenEntryCountsAsOff) {
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/pellory"), configHome.path());
    ASSERT_EQ(item.enable(), std::nullopt);
    // Replaces the entry just written with one that still names the program, so Hidden is what
    // turns it off.
    writeEntry("[Desktop Entry]\nType=Application\nName=Pellory\nExec=/usr/bin/pellory\nHidden=true\n");
    EXPECT_FALSE(item.isEnabled());
    // The key is still there but false, so its value has to be read, not just its presence.
    writeEntry("[Desktop Entry]\nType=Application\nName=Pellory\nExec=/usr/bin/pellory\nHidden=false\n");
    EXPECT_TRUE(item.isEnabled());
}

TEST_F(XdgAutostartLoginItemTest, UnreadableEntryIsOnSoThatEnablingRepairsIt) {
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/pellory"), configHome.path());
    ASSERT_EQ(item.enable(), std::nullopt);
    // Without a group header GLib cannot load this, yet the file exists and the item reports
    // itself as on.
    writeEntry("\x01\x02 not a key file [[[");
    EXPECT_TRUE(item.isEnabled());
    ASSERT_EQ(item.enable(), std::nullopt);
    QString error;
    // That the entry parses again shows that enable() rewrote it instead of stopping because the
    // item was already on.
    EXPECT_TRUE(launchedArguments(entryPath(), &error).has_value()) << error.toStdString();
}

TEST_F(XdgAutostartLoginItemTest, FailureToWriteIsReported) {
    // A file where the autostart folder should be makes the folder impossible to create.
    QFile blocker(configHome.path() + QStringLiteral("/autostart"));
    // Unlike a folder without write permission, a file in the way also stops a test run as root.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/pellory"), configHome.path());
    const std::optional<QString> error = item.enable();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_FALSE(item.isEnabled());
}

TEST_F(XdgAutostartLoginItemTest, FullDiskKeepsTheOldEntryAndSaysWhy) {
    // The old entry names another program, so its bytes differ from what the second enable() would
    // write and any overwrite shows.
    XdgAutostartLoginItem oldItem(QStringLiteral("/opt/old/pellory"), configHome.path());
    ASSERT_EQ(oldItem.enable(), std::nullopt);
    QFile entry(entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray before = entry.readAll();
    entry.close();

    // Starts from the real calls and replaces only write(), so the failure comes while data is
    // being written, not on opening a file.
    PrivateFiles::WriteCalls full = PrivateFiles::WriteCalls::system();
    // Fails the way POSIX write() does, with -1 and errno set. The end of the expected message is
    // the system's text for ENOSPC.
    full.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    // Installed only after the old entry has been written, because that step needs working writes.
    const PrivateFiles::ScopedWriteCalls faulty(full);
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/pellory"), configHome.path());
    // The message names the final entry path, the one a user would recognise, followed by the
    // system's reason.
    EXPECT_EQ(item.enable(), QStringLiteral("Could not write %1: No space left on device").arg(entryPath()));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), before) << "a half-written entry would start nothing at login";
}

// What earlier versions wrote as autostart/pellory.desktop, byte for byte.
const QByteArray oldPelloryEntry =
    "[Desktop Entry]\nType=Application\nName=Pellory\nComment=Workspace manager\n"
    "Icon=pellory\nExec=\"/opt/old b/pellory\"\nTryExec=/opt/old b/pellory\n"
    "Terminal=false\nX-GNOME-Autostart-enabled=true\n";

// One old pellory.desktop and what reading it must lead to.
struct LegacyCase {
    const char* name;
    QByteArray legacy;
    bool pellorys; ///< moves to the current name
    // The result expected from isEnabled(). It is false for an entry that is not Pellory's, even
    // if that entry would start the program.
    bool enabled;
};

void PrintTo(const LegacyCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already derives from Test, so parameters come in through WithParamInterface, and the
// temporary folder and path helpers are reused.
class XdgAutostartLegacyEntry : public XdgAutostartLoginItemTest,
                                public ::testing::WithParamInterface<LegacyCase> {};

// Reading the setting (as Pellory does when it starts) moves Pellory's old entry, keeping what it starts and
// whether it is on; anything else of that name is the user's and stays exactly as it is.
TEST_P(XdgAutostartLegacyEntry, ReadingMovesOnlyPellorysOwnEntry) {
    const LegacyCase& c = GetParam();
    writeFile(legacyPath(), c.legacy);
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/pellory"), configHome.path());
    // This call does the moving, so it has to come before the checks on the files.
    EXPECT_EQ(item.isEnabled(), c.enabled);
    if (!c.pellorys) {
        EXPECT_EQ(readFile(legacyPath()), c.legacy);
        // A foreign entry must not be copied to the new name either.
        EXPECT_FALSE(QFile::exists(entryPath()));
        return;
    }
    EXPECT_FALSE(QFile::exists(legacyPath())) << "the session would start Pellory twice";
    ASSERT_TRUE(QFile::exists(entryPath()));
    QString error;
    // The moved entry keeps the program it named, /opt/old b/pellory, and not the /usr/bin/pellory
    // this item was built with.
    EXPECT_EQ(launchedArguments(entryPath(), &error), QStringList{QStringLiteral("/opt/old b/pellory")})
        << error.toStdString();
    // The icon does change: the old entry says pellory, and in MarkedAsPellorys it has no icon at
    // all.
    EXPECT_EQ(entryString(entryPath(), G_KEY_FILE_DESKTOP_KEY_ICON), QStringLiteral("com.pellory.Pellory"));
    // A new item has only the disk to go by, so this also shows that the on or off state was saved
    // with the move.
    EXPECT_EQ(XdgAutostartLoginItem(QStringLiteral("/usr/bin/pellory"), configHome.path()).isEnabled(),
              c.enabled)
        << "reading again changes nothing";
}

// The cases that stay put are near misses: WrittenByHand has an extra argument, CopiedFromTheMenu
// has Icon and TryExec but only a bare program name, and SameProgramOtherName differs in Name.
// Hidden=true can simply be appended to the old entry because that text ends with a line break
// inside its only group. An unreadable old file counts as off and stays, whereas an unreadable
// current one counts as on.
INSTANTIATE_TEST_SUITE_P(
    Entries, XdgAutostartLegacyEntry,
    ::testing::Values(
        LegacyCase{"WrittenByPellory", oldPelloryEntry, true, true},
        LegacyCase{"TurnedOffInTheSessionSettings", oldPelloryEntry + "Hidden=true\n", true, false},
        LegacyCase{"MarkedAsPellorys",
                   "[Desktop Entry]\nType=Application\nName=Pellory\nExec=\"/opt/old b/pellory\"\n"
                   "X-Pellory-LoginItem=true\n",
                   true, true},
        LegacyCase{"WrittenByHand",
                   "[Desktop Entry]\nType=Application\nName=Pellory\nExec=pellory --verbose\n", false, false},
        LegacyCase{
            "CopiedFromTheMenu",
            "[Desktop Entry]\nType=Application\nName=Pellory\nIcon=pellory\nExec=pellory\nTryExec=pellory\n",
            false, false},
        LegacyCase{"SameProgramOtherName",
                   "[Desktop Entry]\nType=Application\nName=My tray\nExec=\"/opt/old b/pellory\"\n"
                   "TryExec=/opt/old b/pellory\n",
                   false, false},
        LegacyCase{"Unreadable", "\x01\x02 not a key file [[[", false, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(XdgAutostartLoginItemTest, OldEntryBesideTheCurrentOneIsRemoved) {
    writeFile(legacyPath(), oldPelloryEntry);
    // Hidden here but not in the old entry, so the two give opposite answers and the result shows
    // which one was used.
    const QByteArray current = "[Desktop Entry]\nType=Application\nName=Pellory\nExec=\"/usr/bin/pellory\"\n"
                               "TryExec=/usr/bin/pellory\nHidden=true\nX-Pellory-LoginItem=true\n";
    writeEntry(current);
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/pellory"), configHome.path());
    EXPECT_FALSE(item.isEnabled()) << "the current entry decides";
    EXPECT_FALSE(QFile::exists(legacyPath()));
    // The old entry must not replace the current one, and the current one is not rewritten either.
    EXPECT_EQ(readFile(entryPath()), current);
}

TEST_F(XdgAutostartLoginItemTest, EnablingAndDisablingLeaveNoOldEntryBehind) {
    // The old entry is switched off, so enable() must not carry that state over into the new one.
    writeFile(legacyPath(), oldPelloryEntry + "Hidden=true\n");
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/pellory"), configHome.path());
    ASSERT_EQ(item.enable(), std::nullopt);
    EXPECT_FALSE(QFile::exists(legacyPath()));
    EXPECT_TRUE(item.isEnabled());
    QString error;
    // Enabling writes this item's own program, unlike reading, which keeps the /opt/old b/pellory
    // of the old entry.
    EXPECT_EQ(launchedArguments(entryPath(), &error), QStringList{QStringLiteral("/usr/bin/pellory")})
        << error.toStdString();

    // Sets up the opposite state, with only an old entry that is on, to show that disable()
    // removes that too.
    writeFile(legacyPath(), oldPelloryEntry);
    QFile::remove(entryPath());
    ASSERT_EQ(item.disable(), std::nullopt);
    EXPECT_FALSE(QFile::exists(legacyPath()));
    EXPECT_FALSE(QFile::exists(entryPath()));
    // Checked last because reading moves an old entry: one left by disable() would come back here
    // under the new name and count as on.
    EXPECT_FALSE(item.isEnabled());
}

TEST_F(XdgAutostartLoginItemTest, TheUsersOwnOldNamedEntrySurvivesEnableAndDisable) {
    // The name matches but Exec is a bare command and there is no X-Pellory-LoginItem key, so the
    // entry belongs to the user.
    const QByteArray own = "[Desktop Entry]\nType=Application\nName=Pellory\nExec=pellory\n";
    writeFile(legacyPath(), own);
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/pellory"), configHome.path());
    ASSERT_EQ(item.enable(), std::nullopt);
    ASSERT_EQ(item.disable(), std::nullopt);
    // Neither call may change a byte of it, although both remove old entries that are Pellory's
    // own.
    EXPECT_EQ(readFile(legacyPath()), own);
}

// Where the entry goes without a folder given: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config (a relative value is invalid and must not put the entry under the working directory).
TEST(XdgAutostartConfigHome, FollowsAnAbsoluteXdgConfigHomeOnly) {
    QTemporaryDir home;
    // The environment belongs to the whole process, so both variables are saved here and put back
    // at the end for later tests.
    const QByteArray savedHome = qgetenv("HOME");
    // qgetenv() returns an empty array both for an unset and for an empty variable, so this flag
    // keeps the two apart when restoring.
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString fallback = home.path() + QStringLiteral("/.config/autostart/com.pellory.Pellory.desktop");
    const struct {
        // nullopt stands for an unset variable and an empty array for one that is set to nothing;
        // both must fall back to ~/.config.
        std::optional<QByteArray> value;
        QString entry;
    } cases[] = {
        {std::nullopt, fallback},
        {QByteArray(), fallback},
        {QByteArray("relative/config"), fallback},
        {QByteArray("/srv/cfg"), QStringLiteral("/srv/cfg/autostart/com.pellory.Pellory.desktop")},
    };
    for (const auto& c : cases) {
        if (c.value)
            qputenv("XDG_CONFIG_HOME", *c.value);
        else
            qunsetenv("XDG_CONFIG_HOME");
        // A new item per case, built after the variable changes. Only the path is asked for and
        // enable() is not called, so /srv/cfg need not exist. EXPECT lets the loop go on after a
        // failure, so the environment is still restored.
        EXPECT_EQ(XdgAutostartLoginItem(QStringLiteral("/usr/bin/pellory")).entryPath(), c.entry)
            << (c.value ? c.value->constData() : "(unset)");
    }
    qputenv("HOME", savedHome);
    if (hadConfig)
        qputenv("XDG_CONFIG_HOME", savedConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

// A program path as UTF-8 bytes, which must come back from the entry unchanged.
struct ExecCase {
    const char* name;
    const char* program;
};

// Keeps the test names that ctest lists readable.
void PrintTo(const ExecCase& c, std::ostream* os) {
    *os << c.name;
}

class XdgAutostartExec : public ::testing::TestWithParam<ExecCase> {};

TEST_P(XdgAutostartExec, EntryRunsExactlyTheProgramPath) {
    QTemporaryDir configHome;
    const QString program = QString::fromUtf8(GetParam().program);
    XdgAutostartLoginItem item(program, configHome.path());
    ASSERT_EQ(item.enable(), std::nullopt);
    QString error;
    // The list must have a single element. Without quotes, /home/a b/Apps/pellory would split into
    // /home/a and b/Apps/pellory and start the wrong program.
    EXPECT_EQ(launchedArguments(item.entryPath(), &error), QStringList{program}) << error.toStdString();
    // Once the binary is removed, the desktop skips the entry rather than fail to start it.
    EXPECT_EQ(entryString(item.entryPath(), G_KEY_FILE_DESKTOP_KEY_TRY_EXEC), program);
}

// Each path has a character that means something to the shell, the key file or the Exec field
// codes. A raw line break would end the Exec line early, so it has to be stored as an escape.
// TryExec is no command line: it takes the key file's escapes but no shell quotes, so the two keys
// hold the same path in different forms.
INSTANTIATE_TEST_SUITE_P(Paths, XdgAutostartExec,
                         ::testing::Values(ExecCase{"Plain", "/opt/pellory/bin/pellory"},
                                           ExecCase{"Space", "/home/a b/Apps/pellory"},
                                           ExecCase{"DoubleQuote", "/tmp/say \"hi\"/pellory"},
                                           ExecCase{"SingleQuote", "/tmp/it's/pellory"},
                                           ExecCase{"Dollar", "/tmp/$HOME/pellory"},
                                           ExecCase{"Backtick", "/tmp/`id`/pellory"},
                                           ExecCase{"Backslash", "/tmp/back\\slash/pellory"},
                                           ExecCase{"Percent", "/tmp/100%u/pellory"},
                                           ExecCase{"PercentDigit", "/tmp/%1 %2/pellory"},
                                           ExecCase{"ShellWords", "/tmp/a;rm -rf x|y&z/pellory"},
                                           ExecCase{"Newline", "/tmp/two\nlines/pellory"},
                                           ExecCase{"Unicode", "/home/jos\xc3\xa9/\xe2\x9c\x93/pellory"}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace pellory::test
