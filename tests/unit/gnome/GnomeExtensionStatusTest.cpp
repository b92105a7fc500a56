/*
 * Feeds hand-built facts about the shell extension to GnomeExtensionStatus::judge and checks the
 * state it picks and a phrase in the reason it gives. Small helpers build the facts, a table pairs
 * them with the expected verdict, and one parameterised test runs per row. Neighbouring rows
 * differ in few facts, so together they pin which fact wins when several could explain why the
 * extension is not ready.
 */
#include "platform/gnome/GnomeExtensionStatus.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using State = GnomeExtensionVerdict::State;

struct StatusCase {
    const char* name;
    GnomeExtensionFacts facts;
    State state;
    const char* says; ///< a phrase the reason must carry
};

class ExtensionVerdict : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ExtensionVerdict, NamesTheStateAndWhatTheUserCanDo) {
    const StatusCase& c = GetParam();
    const GnomeExtensionVerdict verdict = GnomeExtensionStatus::judge(c.facts);
    EXPECT_EQ(verdict.state, c.state);
    EXPECT_TRUE(verdict.reason.contains(QString::fromUtf8(c.says))) << verdict.reason.toStdString();
    // This also covers reasons that carry foreign text, such as the shell's own error or the
    // answer error.
    EXPECT_FALSE(verdict.reason.endsWith(u'.'));
}

// `answering` stays at its default here. The answer error is filled in for every caller, so a row
// like ShellError, which expects "SyntaxError: bad", also shows that a more specific cause is
// reported ahead of it.
GnomeExtensionFacts facts(std::optional<int> shellState, bool installed, bool enabled,
                          const char* shellError = "") {
    GnomeExtensionFacts f;
    f.shellState = shellState;
    f.installed = installed;
    f.enabledInSettings = enabled;
    f.shellError = QString::fromUtf8(shellError);
    f.answerError = QStringLiteral("another process holds com.pellory.Pellory");
    return f;
}

GnomeExtensionFacts answering() {
    GnomeExtensionFacts f;
    f.answering = true;
    return f;
}

// Installed and enabled like the failing rows, so it is the global switch that must lead to
// notEnabled.
GnomeExtensionFacts extensionsOff() {
    GnomeExtensionFacts f = facts(2, true, true);
    f.userExtensionsOff = true;
    return f;
}

// With no shell state the two flags decide: not installed gives notInstalled whatever the enabled
// flag says, installed alone gives notEnabled, and both together give needsLogin.
INSTANTIATE_TEST_SUITE_P(
    States, ExtensionVerdict,
    ::testing::Values(
        StatusCase{"Answering", answering(), State::ready, ""},
        StatusCase{"NowhereToBeFound", facts(std::nullopt, false, false), State::notInstalled, "not installed"},
        // Listed in the settings but never installed: installing is still the step.
        StatusCase{"EnabledButNotInstalled", facts(std::nullopt, false, true), State::notInstalled, "install"},
        StatusCase{"InstalledNotEnabled", facts(std::nullopt, true, false), State::notEnabled, "not enabled"},
        StatusCase{"KnownToTheShellButOff", facts(2, true, false), State::notEnabled, "not enabled"},
        StatusCase{"UserExtensionsTurnedOff", extensionsOff(), State::notEnabled, "turned off"},
        StatusCase{"InstalledAfterTheShellStarted", facts(std::nullopt, true, true), State::needsLogin,
                   "log out and back in once"},
        StatusCase{"ShellError", facts(3, true, true, "SyntaxError: bad"), State::failed, "SyntaxError: bad"},
        StatusCase{"ShellErrorWithoutText", facts(3, true, true), State::failed, "no reason given"},
        StatusCase{"WrongFormForThisGnome", facts(4, true, true), State::failed, "another GNOME version"},
        StatusCase{"RunningButRefusing", facts(1, true, true), State::failed,
                   "another process holds com.pellory.Pellory"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace pellory::test
