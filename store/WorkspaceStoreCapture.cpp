// Capture and manual restore: the two things a user asks for by hand.

#include "model/WorkspaceName.h"
#include "observers/PermissionMonitor.h"
#include "store/AnalyticsService.h"
#include "store/StoreStatusText.h"
#include "store/WorkspaceStore.h"
#include "workspace/WorkspaceRestoreService.h"
#include "workspace/WorkspaceSnapshotService.h"

#include <algorithm>
#include <set>

namespace pellory {

namespace {

// Builds workspaces from the current desktop and restores them on request, reporting progress,
// errors and status through the store's setters. A capture checks the name, takes the snapshot,
// merges it by name into a copy of the list, then installs, selects and saves the result. Both
// operations raise a busy flag at the start, and each handled way out has to lower it again.
constexpr int highestShortcutNumber = 9;

// With 1, 2 and 4 in use the result is 3. Once 1 to 9 are all taken it is empty, and the new
// workspace is stored without a number.
std::optional<int> smallestFreeShortcutNumber(const std::vector<WorkspaceState>& states) {
    std::set<int> used;
    for (const WorkspaceState& state : states) {
        if (state.shortcutNumber)
            used.insert(*state.shortcutNumber);
    }
    for (int number = 1; number <= highestShortcutNumber; ++number) {
        if (!used.count(number))
            return number;
    }
    return std::nullopt;
}

} // namespace

void WorkspaceStore::captureState(const QString& name, const QString& icon, const QString& accentHex,
                                  const QString& notes) {
    setCapturing(true);
    setCaptureError(std::nullopt);
    m_captureNotices.clear();

    // Every way a name comes in (panel, command line, socket) ends here.
    if (name.size() > maxWorkspaceNameLength) {
        // The size counts UTF-16 units, so many emoji count as two. A name exactly at the limit
        // passes.
        setCaptureError(
            QStringLiteral("Workspace names are limited to %1 characters.").arg(maxWorkspaceNameLength));
        setStatusMessage(StoreStatusText::captureFailed());
        setCapturing(false);
        return;
    }

    std::optional<WorkspaceState> captured;
    std::vector<WindowsWithoutPage> withoutPage;
    try {
        captured = m_snapshotService->captureWorkspace(name, icon, accentHex, notes, &withoutPage);
    } catch (const WorkspaceSnapshotError& error) {
        // The list has not been touched yet, so a failed snapshot leaves the stored workspaces as
        // they were.
        setCaptureError(error.description());
        setStatusMessage(StoreStatusText::captureFailed());
        setCapturing(false);
        return;
    }

    std::vector<WorkspaceState> states = m_states;
    // Case is ignored: capturing "work" updates a stored "Work" instead of adding a second entry.
    const auto sameName = std::find_if(states.begin(), states.end(), [&](const WorkspaceState& state) {
        return state.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    QString action;
    if (sameName != states.end()) {
        // An update keeps the workspace's identity, its place in the list (the
        // hotkeys address positions) and everything the user set up for it.
        captured->id = sameName->id;
        // These fields must be carried over before the old element is overwritten. Whatever is not
        // copied here comes from the new snapshot.
        captured->createdAt = sameName->createdAt;
        captured->shortcutNumber = sameName->shortcutNumber;
        captured->automationRules = sameName->automationRules;
        *sameName = *captured;
        action = QStringLiteral("Updated");
    } else {
        captured->shortcutNumber = smallestFreeShortcutNumber(states);
        captured->automationRules = AutomationRule::defaults();
        // Inserting at the front shifts the others down one place, so hotkey 1 now reaches this
        // workspace. It also invalidates `sameName`.
        states.insert(states.begin(), *captured);
        action = QStringLiteral("Saved");
    }
    setStates(std::move(states));
    // Selected after setStates, so the ID is already in the list when the selection changes.
    setSelectedStateID(captured->id);
    for (const WindowsWithoutPage& windows : withoutPage)
        m_captureNotices += windows.describe();
    setStatusMessage(
        StoreStatusText::captured(*captured, action, m_env.profile.captureWarningBrowsers, withoutPage));

    m_permissionMonitor->refresh();
    save();
    AnalyticsService::trackWorkspaceCaptured(m_analytics, static_cast<int>(m_states.size()));
    setCapturing(false);
}

void WorkspaceStore::restore(const WorkspaceState& state, RestoreBehavior behavior) {
    // The caller may pass an element of states(); keep what is needed before anything changes.
    const QString name = state.name;
    setRestoring(true);
    setRestoreError(std::nullopt);
    try {
        // `state` is still the caller's reference here, so it must stay valid for the whole call;
        // handleHotkey passes a local copy.
        m_restoreService->restore(state, behavior);
    } catch (const WorkspaceRestoreError& error) {
        setRestoreError(error.description());
        setStatusMessage(StoreStatusText::restoreFailed());
        setRestoring(false);
        return;
    }
    AnalyticsService::trackWorkspaceRestored(m_analytics, behavior);
    setStatusMessage(StoreStatusText::restored(name));
    setRestoring(false);
}

} // namespace pellory
