/*
 * Checks how FirefoxStartup turns the text of two preference files into two answers: whether a
 * session is restored after a crash, and whether it is restored at every start. The rows of the
 * table feed one parameterised test, which parses both texts together and compares the results.
 */
#include "platform/linux/FirefoxStartup.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

struct PrefsCase {
    const char* name;
    QByteArray prefsJs;
    QByteArray userJs;
    bool restoresAfterCrash;
    bool restoresAlways;
};

// GoogleTest finds this overload through the namespace of PrefsCase, so it must stay beside the
// type. Failures then show the row's name.
void PrintTo(const PrefsCase& c, std::ostream* os) {
    *os << c.name;
}

class FirefoxStartupTest : public testing::TestWithParam<PrefsCase> {};

TEST_P(FirefoxStartupTest, TellsWhetherFirefoxRestoresItsLastSessionAsItStarts) {
    // The order of arguments matters: the second text overrides the first, as the userJsWins row
    // shows with 3 replaced by 0.
    const FirefoxStartup::Settings settings = FirefoxStartup::parse(GetParam().prefsJs, GetParam().userJs);
    EXPECT_EQ(settings.restoresAfterCrash, GetParam().restoresAfterCrash);
    EXPECT_EQ(settings.restoresAlways(), GetParam().restoresAlways);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, FirefoxStartupTest,
    testing::Values(
        PrefsCase{"firefoxDefaults", "", "", true, false},
        PrefsCase{"reopensWindowsAndTabs", "user_pref(\"browser.startup.page\", 3);\n", "", true, true},
        PrefsCase{"homePage", "user_pref(\"browser.startup.page\", 1);\n", "", true, false},
        PrefsCase{"noRestoreAfterCrash", "user_pref(\"browser.sessionstore.resume_from_crash\", false);\n",
                  "", false, false},
        PrefsCase{"userJsWins", "user_pref(\"browser.startup.page\", 3);\n",
                  "user_pref(\"browser.startup.page\", 0);\n", true, false},
        PrefsCase{"resumeOnceAfterAnUpdate",
                  "user_pref(\"browser.startup.page\", 1);\n"
                  "user_pref(\"browser.sessionstore.resume_session_once\", true);\n",
                  "", true, true},
        // Only whole user_pref lines count: not a comment, nor another setting's value.
        PrefsCase{"commentsAndLookalikes",
                  "// user_pref(\"browser.startup.page\", 3);\n"
                  "user_pref(\"browser.startup.homepage\", \"browser.startup.page\");\n"
                  "   user_pref( \"browser.sessionstore.resume_from_crash\" ,false ) ;\n",
                  "", false, false}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace pellory::test
