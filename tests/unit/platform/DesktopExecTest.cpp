/*
 * Checks how DesktopExec turns the Exec line of a desktop entry into an argument list. split()
 * breaks the line into arguments first; commandForURL() or commandWithoutURL() then replaces the
 * field codes, taking icon, name and entry path from the given fields. No shell is involved, so a
 * URL must arrive unchanged within one argument. A line that cannot be used gives no value instead
 * of a partial command.
 */
#include "platform/linux/DesktopExec.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

// Contains a space, both kinds of quotes and an ampersand, which would split or alter the argument
// if it were quoted or parsed again.
const QString url = QStringLiteral("https://a.example/it's a page?q=x&y=\"z\"#top");
// The values behind %i, %c and %k, in that order.
const DesktopExec::EntryFields fields{QStringLiteral("web-browser"), QStringLiteral("Web Browser"),
                                      QStringLiteral("/usr/share/applications/browser.desktop")};

struct CommandCase {
    const char* name;
    const char* exec;
    std::optional<QStringList> expected; ///< "URL" stands for the URL
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class DesktopExecCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(DesktopExecCommand, CarriesTheURLAsOneArgumentWithTheOptionsBeforeIt) {
    const std::optional<QStringList> arguments = DesktopExec::split(QString::fromUtf8(GetParam().exec));
    ASSERT_TRUE(arguments);
    // A copy, because the test parameter is const and the placeholder has to be replaced.
    std::optional<QStringList> expected = GetParam().expected;
    // Replaces the placeholder inside longer strings too, so --url=URL becomes --url= followed by
    // the address. Matching is case-sensitive and leaves the lower-case option name alone.
    if (expected)
        expected->replaceInStrings(QStringLiteral("URL"), url);
    EXPECT_EQ(DesktopExec::commandForURL(*arguments, url, {"--new-window"}, fields), expected);
}

// The extra option goes directly before the argument that takes the URL, or before the @@u marker
// that opens a forwarded group. %i becomes two arguments, %% a single percent sign, and %d
// disappears. There is no command when the line has no place for a URL, contains an unknown code
// or a lone percent sign, or has a field code as its program.
INSTANTIATE_TEST_SUITE_P(
    Entries, DesktopExecCommand,
    testing::Values(
        CommandCase{"firefoxEsr", "/usr/lib/firefox-esr/firefox-esr %u",
                    QStringList{"/usr/lib/firefox-esr/firefox-esr", "--new-window", "URL"}},
        CommandCase{"chromiumWithURLList", "/usr/bin/chromium %U",
                    QStringList{"/usr/bin/chromium", "--new-window", "URL"}},
        CommandCase{"wrapperWithEnvironment", "env MOZ_ENABLE_WAYLAND=0 /snap/bin/firefox %u",
                    QStringList{"env", "MOZ_ENABLE_WAYLAND=0", "/snap/bin/firefox", "--new-window", "URL"}},
        CommandCase{"flatpakFileForwarding",
                    "/usr/bin/flatpak run --branch=stable --command=firefox --file-forwarding "
                    "org.mozilla.firefox @@u %u @@",
                    QStringList{"/usr/bin/flatpak", "run", "--branch=stable", "--command=firefox",
                                "--file-forwarding", "org.mozilla.firefox", "--new-window", "@@u", "URL",
                                "@@"}},
        CommandCase{"optionsAfterFieldCodeStayAfter", "browser %u --private",
                    QStringList{"browser", "--new-window", "URL", "--private"}},
        CommandCase{"quotedFieldCode", "browser \"%u\"", QStringList{"browser", "--new-window", "URL"}},
        CommandCase{"fieldCodeInsideAnArgument", "browser --url=%u",
                    QStringList{"browser", "--new-window", "--url=URL"}},
        CommandCase{"secondURLCodeGetsNothing", "browser %u %U",
                    QStringList{"browser", "--new-window", "URL"}},
        CommandCase{"otherFieldCodes", "browser %i --class=%c --entry %k %% %d %u",
                    QStringList{"browser", "--icon", "web-browser", "--class=Web Browser", "--entry",
                                "/usr/share/applications/browser.desktop", "%", "--new-window", "URL"}},
        CommandCase{"quotedProgramPath", "\"/opt/My Browser/browser\" %u",
                    QStringList{"/opt/My Browser/browser", "--new-window", "URL"}},
        CommandCase{"noFieldCode", "browser --new-tab", std::nullopt},
        CommandCase{"unknownFieldCode", "browser %x %u", std::nullopt},
        CommandCase{"danglingPercent", "browser %u 100%", std::nullopt},
        CommandCase{"fieldCodeAsProgram", "%u", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DesktopExec, WithoutAURLTheFieldCodesOfURLsBecomeNothing) {
    // Dereferences the result of split() unchecked, so use it only with lines that split.
    const auto bare = [](const char* exec) {
        return DesktopExec::commandWithoutURL(*DesktopExec::split(QString::fromUtf8(exec)), fields);
    };
    EXPECT_EQ(bare("/usr/lib/firefox-esr/firefox-esr %u"), QStringList{"/usr/lib/firefox-esr/firefox-esr"});
    // A code that is a whole argument vanishes, but one inside an argument leaves the rest, here
    // --url= with nothing after it. The parentheses keep the macro from splitting at the commas in
    // the braces.
    EXPECT_EQ(bare("browser --url=%u %i"), (QStringList{"browser", "--url=", "--icon", "web-browser"}));
    EXPECT_EQ(bare("flatpak run --file-forwarding org.mozilla.firefox @@u %u @@"),
              (QStringList{"flatpak", "run", "--file-forwarding", "org.mozilla.firefox", "@@u", "@@"}));
    // Without a URL to place, a line that has no field code is valid, unlike in commandForURL().
    EXPECT_EQ(bare("browser --new-tab"), (QStringList{"browser", "--new-tab"}));
    EXPECT_EQ(bare("browser %x"), std::nullopt);
    EXPECT_EQ(bare("%u"), std::nullopt);
}

// %f asks for a file, so a file URL becomes its decoded path, with %20 turned into a space. A web
// address has no local path and is passed on as it is.
TEST(DesktopExec, FileCodesGetTheLocalPathOfAFileURL) {
    const QStringList arguments = {"viewer", "%f"};
    EXPECT_EQ(DesktopExec::commandForURL(arguments, "file:///tmp/it's%20here.html", {}, fields),
              (QStringList{"viewer", "/tmp/it's here.html"}));
    EXPECT_EQ(DesktopExec::commandForURL(arguments, "https://a.example/", {}, fields),
              (QStringList{"viewer", "https://a.example/"}));
}

// An unclosed quote and an empty line both give no value.
TEST(DesktopExec, BrokenQuotingIsNotSplit) {
    EXPECT_EQ(DesktopExec::split(QStringLiteral("browser \"%u")), std::nullopt);
    EXPECT_EQ(DesktopExec::split(QString()), std::nullopt);
}

} // namespace
} // namespace pellory::test
