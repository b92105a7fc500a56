/*
 * Checks how permission states turn into the rows a user sees: title, status, button text, action
 * and granted flag. A helper pairs two browser states with the Linux profile's browsers, and
 * PermissionRows::rows() puts the accessibility row ahead of the browser rows. A table covers the
 * combinations of states, with allGranted() evaluated from the same inputs. The remaining tests
 * cover the action values and the two optional texts, a reason why window control is unavailable
 * and a problem that can be set up.
 */
#include "app/ui/PermissionRows.h"

#include "tests/unit/ui/CaseName.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using State = AutomationPermissionState;

// The expected half of one row. The action value is not part of it and is covered in a test of its
// own.
struct RowText {
    const char* title;
    const char* status;
    const char* action;
    bool granted;
};

struct Case {
    const char* name;
    bool trusted;
    State firefox;
    State chrome;
    // In display order: accessibility first, then the browsers that are listed.
    std::vector<RowText> expected;
    bool allGranted;
};

// The order matters, because the first browser is treated differently when it is not installed.
// The position in the profile decides which title goes with which state, and the identifiers are
// supplied here.
std::vector<PermissionRows::Browser> browsers(State firefox, State chrome) {
    const PlatformProfile profile = PlatformProfile::linuxDesktop();
    return {{profile.permissionBrowsers[0], QStringLiteral("firefox-esr"), firefox},
            {profile.permissionBrowsers[1], QStringLiteral("google-chrome"), chrome}};
}

class PermissionRowTable : public ::testing::TestWithParam<Case> {};

TEST_P(PermissionRowTable, LabelsActionsAndVisibility) {
    const Case& c = GetParam();
    const std::vector<PermissionRows::Row> rows =
        PermissionRows::rows(c.trusted, browsers(c.firefox, c.chrome));
    // Fatal on mismatch, because the loop indexes the expected list by the row number.
    ASSERT_EQ(rows.size(), c.expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Adds the row index to a failure message, since the checks are the same for all rows.
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].title, QString::fromLatin1(c.expected[i].title));
        EXPECT_EQ(rows[i].statusLabel, QString::fromLatin1(c.expected[i].status));
        EXPECT_EQ(rows[i].actionTitle, QString::fromLatin1(c.expected[i].action));
        EXPECT_EQ(rows[i].isGranted, c.expected[i].granted);
    }
    // Computed from the states, not from the rows, so a browser that has no row still takes part.
    EXPECT_EQ(PermissionRows::allGranted(c.trusted, browsers(c.firefox, c.chrome)), c.allGranted);
}

// The accessibility row depends on the trusted flag alone, so these two serve as the first
// expected row throughout the table.
const RowText trustedRow{"Accessibility", "Allowed", "Refresh", true};
const RowText untrustedRow{"Accessibility", "Needs Permission", "Enable", false};

// An unavailable second browser gets no row, while the first stays listed as "Not Installed".
// Unavailable browsers do not count against allGranted(): with trust given and neither installed,
// the result is true. A denied, undetermined, not running or unknown state makes it false, and so
// does a lack of trust, even with both browsers granted.
INSTANTIATE_TEST_SUITE_P(Cases, PermissionRowTable,
                         ::testing::Values(Case{"AllGrantedChromeMissing",
                                                true,
                                                State::granted(),
                                                State::unavailable(),
                                                {trustedRow, {"Firefox Control", "Allowed", "Refresh", true}},
                                                true},
                                           Case{"UntrustedBothGranted",
                                                false,
                                                State::granted(),
                                                State::granted(),
                                                {untrustedRow,
                                                 {"Firefox Control", "Allowed", "Refresh", true},
                                                 {"Chrome Control", "Allowed", "Refresh", true}},
                                                false},
                                           Case{"FirstBrowserMissingStillListed",
                                                true,
                                                State::unavailable(),
                                                State::notDetermined(),
                                                {trustedRow,
                                                 {"Firefox Control", "Not Installed", "Unavailable", false},
                                                 {"Chrome Control", "Needs Permission", "Enable", false}},
                                                false},
                                           Case{"DeniedAndNotRunning",
                                                true,
                                                State::denied(),
                                                State::appNotRunning(),
                                                {trustedRow,
                                                 {"Firefox Control", "Denied", "Open Settings", false},
                                                 {"Chrome Control", "Open App to Check", "Enable", false}},
                                                false},
                                           Case{"UnknownCode",
                                                true,
                                                State::unknown(-1708),
                                                State::unavailable(),
                                                {trustedRow, {"Firefox Control", "Unknown", "Enable", false}},
                                                false},
                                           Case{"NothingInstalled",
                                                true,
                                                State::unavailable(),
                                                State::unavailable(),
                                                {trustedRow,
                                                 {"Firefox Control", "Not Installed", "Unavailable", false}},
                                                true}),
                         CaseName());

TEST(PermissionRows, ActionsFollowTheState) {
    const std::vector<PermissionRows::Row> rows =
        PermissionRows::rows(false, browsers(State::denied(), State::notDetermined()));
    ASSERT_EQ(rows.size(), 3u);
    // Three different actions from three states: untrusted asks for accessibility, denied leads to
    // the settings, and undetermined asks for automation.
    EXPECT_EQ(rows[0].action, PermissionRows::Action::requestAccessibility);
    EXPECT_EQ(rows[1].action, PermissionRows::Action::openAutomationSettings);
    EXPECT_EQ(rows[2].action, PermissionRows::Action::requestAutomation);
    // The row carries the identifier passed in for its browser, so an action can tell which
    // browser it concerns.
    EXPECT_EQ(rows[2].bundleIdentifier, QStringLiteral("google-chrome"));
}

TEST(PermissionRows, WindowControlUnavailableShowsWhyAndOffersNothing) {
    const auto browserRows = browsers(State::granted(), State::unavailable());
    const QString reason = QStringLiteral("this Wayland session's compositor is not KWin");
    const std::vector<PermissionRows::Row> rows = PermissionRows::rows(false, browserRows, reason);
    // Accessibility and the first browser; the unavailable second browser is dropped as usual.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].title, QStringLiteral("Accessibility"));
    // The first letter of the reason is raised to start a sentence, and the rest is kept as given,
    // "KWin" included.
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("This Wayland session's compositor is not KWin"));
    EXPECT_EQ(rows[0].statusLabel, QStringLiteral("Unavailable"));
    // The one action title whose button is disabled: no permission would change the session.
    EXPECT_EQ(rows[0].actionTitle, QStringLiteral("Unavailable"));
    // The row still needs an action value; refresh is the one that requests no permission.
    EXPECT_EQ(rows[0].action, PermissionRows::Action::refresh);
    EXPECT_FALSE(rows[0].isGranted);
    // The reason affects the accessibility row alone, so the granted browser still reads as
    // allowed.
    EXPECT_EQ(rows[1].statusLabel, QStringLiteral("Allowed"));
    EXPECT_FALSE(PermissionRows::allGranted(false, browserRows));
    // Without a reason the row is the ordinary request row.
    EXPECT_EQ(PermissionRows::rows(false, browserRows).front().actionTitle, QStringLiteral("Enable"));
}

TEST(PermissionRows, WhatTheBackendLacksIsShownWithAButtonThatSetsItUp) {
    const auto browserRows = browsers(State::granted(), State::unavailable());
    const QString problem = QStringLiteral("pellory's GNOME Shell extension is installed but not enabled");
    // Copies the row, because the vector returned by rows() is a temporary and a reference into it
    // would dangle after this statement.
    const PermissionRows::Row row = PermissionRows::rows(false, browserRows, std::nullopt, problem).front();
    EXPECT_EQ(row.subtitle, QStringLiteral("Pellory's GNOME Shell extension is installed but not enabled"));
    // Unlike a reason, a problem keeps the ordinary status and the request action, and changes
    // just the subtitle to say what is lacking.
    EXPECT_EQ(row.statusLabel, QStringLiteral("Needs Permission"));
    EXPECT_EQ(row.actionTitle, QStringLiteral("Enable"));
    EXPECT_EQ(row.action, PermissionRows::Action::requestAccessibility);
    // Granted, the row is the ordinary one whatever was said before; no backend at all wins over a problem.
    EXPECT_EQ(PermissionRows::rows(true, browserRows, std::nullopt, problem).front(),
              PermissionRows::rows(true, browserRows).front());
    // With both texts given, the reason decides the status, so the row does not offer to set up
    // something that could not work.
    EXPECT_EQ(PermissionRows::rows(false, browserRows, QStringLiteral("no display"), problem).front().statusLabel,
              QStringLiteral("Unavailable"));
}

} // namespace
} // namespace pellory::test
