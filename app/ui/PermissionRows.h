#pragma once

#include "observers/AutomationPermissionState.h"
#include "platform/PlatformProfile.h"

#include <QString>
#include <optional>
#include <vector>

namespace pellory {

class PermissionMonitor;

/** What the permission checklist shows, derived from the monitor's states. */
namespace PermissionRows {

enum class Action { refresh, requestAccessibility, requestAutomation, openAutomationSettings };

struct Row {
    QString title;
    QString subtitle;
    bool isGranted = false;
    QString statusLabel;
    QString actionTitle;
    Action action = Action::refresh;
    QString bundleIdentifier; ///< the browser a requestAutomation asks for
    bool operator==(const Row&) const = default;
};

struct Browser {
    PermissionBrowser row;
    QString bundleIdentifier; ///< the identifier the row stands for now
    AutomationPermissionState state;
};

/**
 * The checklist: window control first, then one row per browser. The first browser row is
 * always listed; later ones only when their browser is installed. When no backend serves the
 * session, `windowControlUnavailable` says why: the window control row shows the reason and
 * offers nothing to do, since no permission could change it. When the backend says what is
 * missing (`accessibilityProblem`, e.g. an extension to enable), the row shows that and its
 * button asks for window control, which sets up what Pellory can set up itself.
 */
std::vector<Row> rows(bool accessibilityTrusted, const std::vector<Browser>& browsers,
                      const std::optional<QString>& windowControlUnavailable = std::nullopt,
                      const QString& accessibilityProblem = {});

/** Window control is available and every browser is granted or not installed. */
bool allGranted(bool accessibilityTrusted, const std::vector<Browser>& browsers);

/** The monitor's current states, in its row order. */
std::vector<Browser> browsersOf(const PermissionMonitor& monitor);

/** Runs `row`'s action on the monitor. */
void perform(const Row& row, PermissionMonitor& monitor);

} // namespace PermissionRows

} // namespace pellory
