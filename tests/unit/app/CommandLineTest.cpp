/*
 * Runs argument lists through CommandLine::run() and checks the exit status and the text on both
 * output streams. sampleCommandLine() registers two commands whose shared handler prints back what
 * the parser handed over, so the expected stdout shows how the arguments were split. The rows of
 * cases feed one parameterized test, while the help text is checked separately at the end. A fresh
 * CommandLine is built for each run, so no state passes between cases.
 */
#include "app/commandline/CommandLine.h"

#include <gtest/gtest.h>
#include <sstream>

namespace pellory::test {
namespace {

// A command line with two commands that echo what they were given.
CommandLine sampleCommandLine() {
    CommandLine commandLine("pellory", "1.2.3");
    // Arguments print as " [x]" and options as " name=value", so restore --behavior layout Desk
    // gives "restore [Desk] --behavior=layout". A flag has an empty value and ends in a bare "=",
    // as in "list --json=".
    const auto echo = [](const CommandInvocation& invocation, CommandOutput& output) {
        output.out << invocation.command.toStdString();
        for (const QString& argument : invocation.arguments)
            output.out << " [" << argument.toStdString() << "]";
        for (auto option = invocation.options.begin(); option != invocation.options.end(); ++option)
            output.out << " " << option.key().toStdString() << "=" << option.value().toStdString();
        return 0;
    };
    commandLine.addCommand({"list", "[--json]", "List.", 0, 0, {"--json"}, {}, echo});
    // Exactly one argument is required. --behavior is limited to the listed values, while the
    // empty list of --note allows any text, even "--json", which is then not read as an option.
    commandLine.addCommand({"restore",
                            "NAME [--behavior full|layout|launch]",
                            "Restore.",
                            1,
                            1,
                            {},
                            {{"--behavior", {"full", "layout", "launch"}}, {"--note", {}}},
                            echo});
    return commandLine;
}

struct Case {
    const char* name;
    QStringList arguments;
    int status;
    const char* out;         ///< exact stdout, or nullptr to skip
    const char* errContains; ///< text stderr must contain ("" for an empty stderr)
};

// GoogleTest prints a parameter through this operator when a case fails; without it the struct
// would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

const Case cases[] = {
    {"List", {"list"}, 0, "list", ""},
    {"ListJson", {"list", "--json"}, 0, "list --json=", ""},
    {"ListWithArgument", {"list", "extra"}, 2, "", "wrong number of arguments for list"},
    {"ListUnknownOption", {"list", "--xml"}, 2, "", "list does not accept --xml"},
    {"FlagWithValue", {"list", "--json=yes"}, 2, "", "--json takes no value"},
    {"RestoreByName", {"restore", "Desk"}, 0, "restore [Desk]", ""},
    {"OptionBeforeArgument",
     {"restore", "--behavior", "layout", "Desk"},
     0,
     "restore [Desk] --behavior=layout",
     ""},
    {"OptionWithEquals", {"restore", "Desk", "--behavior=launch"}, 0, "restore [Desk] --behavior=launch", ""},
    {"OptionValueNotAllowed",
     {"restore", "Desk", "--behavior", "half"},
     2,
     "",
     "--behavior must be one of: full, layout, launch"},
    {"OptionWithoutValue", {"restore", "Desk", "--behavior"}, 2, "", "--behavior needs a value"},
    {"AnyValueOption", {"restore", "Desk", "--note", "--json"}, 0, "restore [Desk] --note=--json", ""},
    {"DoubleDashEndsOptions", {"restore", "--", "--weird name"}, 0, "restore [--weird name]", ""},
    {"SingleDashIsAnArgument", {"restore", "-"}, 0, "restore [-]", ""},
    {"MissingArgument", {"restore"}, 2, "", "wrong number of arguments for restore"},
    {"UnknownCommand", {"frobnicate"}, 2, "", "unknown command \"frobnicate\""},
    {"NoArguments", {}, 2, "", "Usage: pellory"},
    {"Help", {"--help"}, 0, nullptr, ""},
    {"HelpAfterCommand", {"restore", "-h"}, 0, nullptr, ""},
    {"HelpAfterDoubleDashIsAName", {"restore", "--", "--help"}, 0, "restore [--help]", ""},
    {"Version", {"--version"}, 0, "pellory 1.2.3\n", ""},
    {"VersionWithMore", {"--version", "list"}, 2, "", "unknown command \"--version\""},
};

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, ParsesAndDispatches) {
    const Case& c = GetParam();
    std::ostringstream out, err;
    EXPECT_EQ(sampleCommandLine().run(c.arguments, out, err), c.status);
    if (c.out) {
        EXPECT_EQ(out.str(), c.out);
    }
    // An empty expectation needs its own branch: find("") succeeds on any string, so the search
    // below would let unexpected error text pass.
    if (*c.errContains == '\0') {
        EXPECT_EQ(err.str(), "");
    } else {
        EXPECT_NE(err.str().find(c.errContains), std::string::npos) << err.str();
    }
    if (c.status == CommandLine::usageError) {
        EXPECT_NE(err.str().find("Usage: pellory"), std::string::npos) << "usage text on stderr";
    }
}

// The row name becomes part of the test name, so it must be unique in the table and hold just
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest, ::testing::ValuesIn(cases),
                         [](const auto& row) { return std::string(row.param.name); });

// Covers the text that the Help rows skip with their null out.
TEST(CommandLineUsageTest, ListsEveryCommandWithItsSyntax) {
    std::ostringstream out, err;
    ASSERT_EQ(sampleCommandLine().run({"--help"}, out, err), 0);
    EXPECT_NE(out.str().find("list [--json]"), std::string::npos);
    EXPECT_NE(out.str().find("restore NAME [--behavior full|layout|launch]"), std::string::npos);
    EXPECT_NE(out.str().find("--version"), std::string::npos);
}

} // namespace
} // namespace pellory::test
