/*
 * Checks the order in which DesktopEntryAppIdentity tries its rules when it names the app behind a
 * window. The fixture installs a small set of desktop entries in private folders, each reachable
 * by a different rule. A table row then supplies window hints, which the test packs into
 * WindowOwnerHints and hands to a new resolver. Rows often satisfy several rules at once, so the
 * expected entry shows which rule goes first.
 */
#include "DesktopEntriesFixture.h"
#include "platform/linux/DesktopEntryAppIdentity.h"

#include <QFileInfo>
#include <unistd.h>

namespace pellory::test {

struct IdentityCase {
    const char* name;
    const char* instance;
    const char* windowClass;
    const char* gtkId;
    const char* kdeFile;
    bool ownPid; ///< the window's owner is this test process
    std::optional<QString> bundleIdentifier;
    std::optional<QString> localizedName;
    bool installed;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AppIdentityRules : public DesktopEntriesFixture, public ::testing::WithParamInterface<IdentityCase> {
protected:
    void SetUp() override {
        // Must run first: it creates the private folders and points the environment at them, and
        // writeEntry writes below those folders.
        DesktopEntriesFixture::SetUp();
        // The link is resolved to the real path of the running test binary, so the this-test entry
        // starts the same file that the owner's pid leads to.
        const QByteArray self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toLocal8Bit();
        writeEntry("home", "org.example.Gtk.desktop", "Name=Gtk App\nExec=true\n");
        writeEntry("home", "org.example.Kde.desktop", "Name=Kde App\nExec=true\n");
        writeEntry("home", "by-class.desktop", "Name=By Class\nExec=true\nStartupWMClass=Shared\n");
        writeEntry("home", "by-instance.desktop", "Name=By Instance\nExec=true\nStartupWMClass=inst\n");
        // Has no StartupWMClass, so a window class can reach it only by being turned into its id.
        writeEntry("home", "firefox-esr.desktop", "Name=Firefox ESR\nExec=true\n");
        writeEntry("home", "this-test.desktop", "Name=This Test\nExec=" + self + "\n");
    }
};

TEST_P(AppIdentityRules, FirstMatchingRuleNamesTheApp) {
    const IdentityCase& c = GetParam();
    WindowOwnerHints hints;
    hints.wmInstance = QString::fromUtf8(c.instance);
    hints.wmClass = QString::fromUtf8(c.windowClass);
    // Declared ids strongest first, as the X11 backend passes them.
    for (const char* declared : {c.gtkId, c.kdeFile}) {
        // Empty strings stand for hints the window lacks and are not passed on as ids.
        if (*declared)
            hints.declaredIds.push_back(QString::fromUtf8(declared));
    }
    if (c.ownPid)
        hints.pid = ProcessId(getpid());
    // Created after SetUp, so it sees the private data folders.
    DesktopEntryAppIdentity resolver;
    const AppIdentity identity = resolver.resolve(hints);
    EXPECT_EQ(identity.bundleIdentifier, c.bundleIdentifier);
    EXPECT_EQ(identity.localizedName, c.localizedName);
    EXPECT_EQ(identity.installed, c.installed);
}

// GtkIdFirst gives every rule something to match, and the first declared id wins.
// GtkIdNotInstalled keeps its declared id although no entry has it, and borrows the class "Cls" as
// name. "Firefox-esr" equals no StartupWMClass but, lower-cased, is the id firefox-esr.
// ExecutableOfOwner and ClassWhenNothingMatches differ only in the pid: with it the executable
// finds this-test, without it the bare class "Unknown" serves as both id and name.
INSTANTIATE_TEST_SUITE_P(
    Rules, AppIdentityRules,
    ::testing::Values(
        IdentityCase{"GtkIdFirst", "inst", "Shared", "org.example.Gtk", "org.example.Kde.desktop", true,
                     "org.example.Gtk", "Gtk App", true},
        IdentityCase{"GtkIdNotInstalled", "x", "Cls", "org.example.Absent", "", false, "org.example.Absent",
                     "Cls", false},
        IdentityCase{"KdeFileWithSuffix", "x", "Shared", "", "org.example.Kde.desktop", false,
                     "org.example.Kde", "Kde App", true},
        IdentityCase{"KdeFileWithoutSuffix", "x", "Shared", "", "org.example.Kde", false, "org.example.Kde",
                     "Kde App", true},
        IdentityCase{"ClassBeforeInstance", "inst", "Shared", "", "", false, "by-class", "By Class", true},
        IdentityCase{"InstanceWhenClassUnknown", "inst", "Other", "", "", false, "by-instance", "By Instance",
                     true},
        IdentityCase{"LowerCasedClassAsId", "Navigator", "Firefox-esr", "", "", false, "firefox-esr",
                     "Firefox ESR", true},
        IdentityCase{"LowerCasedInstanceAsId", "firefox-esr", "Unknown", "", "", false, "firefox-esr",
                     "Firefox ESR", true},
        IdentityCase{"ExecutableOfOwner", "x", "Unknown", "", "", true, "this-test", "This Test", true},
        IdentityCase{"ClassWhenNothingMatches", "x", "Unknown", "", "", false, "Unknown", "Unknown", false},
        IdentityCase{"InstanceWhenNoClass", "lonely", "", "", "", false, "lonely", "lonely", false},
        IdentityCase{"NothingAtAll", "", "", "", "", false, std::nullopt, std::nullopt, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace pellory::test
