#include "platform/linux/DesktopExec.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

struct InsertCase {
    const char* name;
    const char* exec;
    std::optional<QStringList> expected;
};

void PrintTo(const InsertCase& c, std::ostream* os) {
    *os << c.name;
}

class DesktopExecInsert : public testing::TestWithParam<InsertCase> {};

TEST_P(DesktopExecInsert, PutsTheOptionsWhereTheProgramReadsThem) {
    const std::optional<QStringList> arguments = DesktopExec::split(QString::fromUtf8(GetParam().exec));
    ASSERT_TRUE(arguments);
    EXPECT_EQ(DesktopExec::insertBeforeURL(*arguments, {"--new-window"}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DesktopExecInsert,
    testing::Values(InsertCase{"firefoxEsr", "/usr/lib/firefox-esr/firefox-esr %u",
                               QStringList{"/usr/lib/firefox-esr/firefox-esr", "--new-window", "%u"}},
                    InsertCase{"chromiumWithURLList", "/usr/bin/chromium %U",
                               QStringList{"/usr/bin/chromium", "--new-window", "%U"}},
                    InsertCase{"wrapperWithEnvironment", "env MOZ_ENABLE_WAYLAND=0 /snap/bin/firefox %u",
                               QStringList{"env", "MOZ_ENABLE_WAYLAND=0", "/snap/bin/firefox", "--new-window",
                                           "%u"}},
                    InsertCase{"flatpakFileForwarding",
                               "/usr/bin/flatpak run --branch=stable --command=firefox --file-forwarding "
                               "org.mozilla.firefox @@u %u @@",
                               QStringList{"/usr/bin/flatpak", "run", "--branch=stable", "--command=firefox",
                                           "--file-forwarding", "org.mozilla.firefox", "--new-window", "@@u",
                                           "%u", "@@"}},
                    InsertCase{"optionsAfterFieldCodeStayAfter", "browser %u --private",
                               QStringList{"browser", "--new-window", "%u", "--private"}},
                    InsertCase{"fileFieldCode", "viewer %f", QStringList{"viewer", "--new-window", "%f"}},
                    InsertCase{"quotedProgramPath", "\"/opt/My Browser/browser\" %u",
                               QStringList{"/opt/My Browser/browser", "--new-window", "%u"}},
                    InsertCase{"noFieldCode", "browser --new-tab", std::nullopt},
                    InsertCase{"fieldCodeInsideAnArgument", "browser --url=%u", std::nullopt},
                    InsertCase{"iconFieldCodeOnly", "browser %i", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DesktopExec, JoinIsUndoneBySplit) {
    const QStringList arguments = {"/opt/My Browser/browser",
                                   "it's",
                                   "\"quoted\"",
                                   "back\\slash",
                                   "$HOME;`id`",
                                   "%u",
                                   "%%",
                                   "",
                                   "--new-window"};
    EXPECT_EQ(DesktopExec::split(DesktopExec::join(arguments)), arguments);
}

TEST(DesktopExec, BrokenQuotingIsNotSplit) {
    EXPECT_EQ(DesktopExec::split(QStringLiteral("browser \"%u")), std::nullopt);
    EXPECT_EQ(DesktopExec::split(QString()), std::nullopt);
}

} // namespace
} // namespace pellory::test
