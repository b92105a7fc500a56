/*
 * Builds a workspace from the running apps and the windows on screen. captureWorkspace filters the
 * apps, then captureWindows turns the window list into snapshots that belong to them. Those
 * snapshots decide which apps become launch targets, and supply each target's display and the
 * titles checked against a browser's pages. Targets end up sorted by name, while windows keep the
 * order in which the window server listed them.
 */
#include "workspace/WorkspaceSnapshotService.h"

#include "displays/DisplaySignatureReader.h"
#include "workspace/MostCommon.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace pellory {

namespace {

struct AppIdentity {
    QString bundleIdentifier;
    QString appName;
};

QString appNameOf(const RunningApplication& app) {
    // Only a missing name falls back to the identifier; a name that is present but empty is kept.
    return app.localizedName.value_or(app.bundleIdentifier.value_or(QString()));
}

// The minimum counts strictly and by absolute size: a rectangle reported with
// a negative extent is as large as its mirror image.
bool isLargeEnough(const QRectF& bounds) {
    // An 80 by 400 window fails on width, while one reported as -300 by 200 passes.
    return std::abs(bounds.width()) > 80 && std::abs(bounds.height()) > 60;
}

} // namespace

WorkspaceSnapshotService::WorkspaceSnapshotService(WindowServer& windows, ScreenSource& screens,
                                                   ScriptRunner& scripts, const Clock& clock,
                                                   const PlatformProfile& profile)
    : m_windows(windows), m_screens(screens), m_clock(clock), m_profile(profile), m_displayMapper(screens),
      m_urlReader(scripts, profile) {}

WorkspaceState
WorkspaceSnapshotService::captureWorkspace(const QString& name, const QString& icon, const QString& accentHex,
                                           const QString& notes,
                                           std::vector<WindowsWithoutPage>* withoutPage) const {
    if (!m_windows.isTrusted(true))
        throw WorkspaceSnapshotError(WorkspaceSnapshotError::Kind::accessibilityRequired);

    // An app without an identifier passes here and drops out with its windows later.
    std::vector<RunningApplication> apps;
    for (const RunningApplication& app : m_windows.runningApplications()) {
        if (app.isRegular && app.bundleIdentifier != std::optional<QString>(m_profile.ownBundleIdentifier))
            apps.push_back(app);
    }

    bool isFileManagerFrontmost = false;
    if (m_profile.fileManagerBundleIdentifier) {
        std::optional<RunningApplication> frontmost = m_windows.frontmostApplication();
        // When the frontmost app is unknown the flag stays false, so captureWindows drops the file
        // manager's windows.
        isFileManagerFrontmost =
            frontmost && frontmost->bundleIdentifier == m_profile.fileManagerBundleIdentifier;
    }

    std::vector<WindowSnapshot> windows = captureWindows(apps, isFileManagerFrontmost);

    // Collected from the finished snapshots, so an app whose windows were all filtered out gets no
    // launch target.
    QSet<QString> windowOwners;
    for (const WindowSnapshot& window : windows)
        windowOwners.insert(window.bundleIdentifier);

    std::vector<LaunchTarget> launches;
    QSet<QString> browsersChecked;
    for (const RunningApplication& app : apps) {
        if (!app.bundleIdentifier || !windowOwners.contains(*app.bundleIdentifier))
            continue;
        std::vector<quint32> displayIDs;
        QStringList titles;
        for (const WindowSnapshot& window : windows) {
            // Windows are matched by identifier, not by process: two running instances of one app
            // each see the windows of both.
            if (window.bundleIdentifier != *app.bundleIdentifier)
                continue;
            titles.push_back(window.title);
            // A window without a display has no say in the target's display, but its title still
            // counts.
            if (window.displayID)
                displayIDs.push_back(*window.displayID);
        }
        const BrowserURLReader::Pages pages = m_urlReader.bestEffortPages(*app.bundleIdentifier);
        // Each window of a browser stood for one page; one the browser had not
        // recorded is not restored, and the user hears of it now rather than
        // then. Every instance of an app answers for all its windows: checked once.
        if (withoutPage && pages.isIncomplete && m_profile.isSupportedBrowser(*app.bundleIdentifier) &&
            !browsersChecked.contains(*app.bundleIdentifier)) {
            // Marked before the search, so a second instance does not repeat it even when nothing
            // was missing.
            browsersChecked.insert(*app.bundleIdentifier);
            if (std::optional<WindowsWithoutPage> missing =
                    WindowsWithoutPage::find(appNameOf(app), titles, int(pages.urls.size()), pages.titles))
                withoutPage->push_back(std::move(*missing));
        }
        launches.push_back(LaunchTarget{QUuid::createUuid(), *app.bundleIdentifier, appNameOf(app),
                                        pages.urls, mostCommon(displayIDs)});
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that compare equal keep the order in which the running apps were listed.
    std::stable_sort(launches.begin(), launches.end(), [&](const LaunchTarget& a, const LaunchTarget& b) {
        return collator.compare(a.appName, b.appName) < 0;
    });

    // Must come before the lists are moved into the state below.
    if (launches.empty() && windows.empty())
        throw WorkspaceSnapshotError(WorkspaceSnapshotError::Kind::noLaunchTargets);

    WorkspaceState state;
    state.id = QUuid::createUuid();
    state.name = name;
    state.icon = icon;
    state.accentHex = accentHex;
    state.notes = notes;
    state.createdAt = m_clock.now();
    state.updatedAt = m_clock.now();
    state.launches = std::move(launches);
    state.windows = std::move(windows);
    state.displaySignature = DisplaySignatureReader::current(m_screens);
    return state;
}

std::vector<WindowSnapshot>
WorkspaceSnapshotService::captureWindows(const std::vector<RunningApplication>& apps,
                                         bool isFileManagerFrontmost) const {
    // Maps a process to its app. Apps without an identifier get no entry, which is what excludes
    // their windows in the loop below.
    QHash<ProcessId, AppIdentity> owners;
    for (const RunningApplication& app : apps) {
        if (app.bundleIdentifier && !owners.contains(app.pid))
            owners.insert(app.pid, {*app.bundleIdentifier, appNameOf(app)});
    }

    std::vector<WindowSnapshot> snapshots;
    int order = 0;
    for (const WindowListEntry& entry : m_windows.onScreenWindows()) {
        if (!entry.ownerPid || !owners.contains(*entry.ownerPid))
            continue;
        if (!entry.bounds || !isLargeEnough(*entry.bounds))
            continue;
        // The contains() check above matters here: operator[] would insert an empty identity for
        // an unknown process.
        const AppIdentity& owner = owners[*entry.ownerPid];
        if (m_profile.fileManagerBundleIdentifier &&
            owner.bundleIdentifier == *m_profile.fileManagerBundleIdentifier && !isFileManagerFrontmost)
            continue;
        // A window that reports no layer is treated like one on layer 0.
        if (entry.layer && *entry.layer != 0)
            continue;

        // A missing or blank title becomes the app's name, so a window titled with spaces alone is
        // saved under that name.
        const QString title = entry.name ? entry.name->trimmed() : QString();
        snapshots.push_back(WindowSnapshot{QUuid::createUuid(), owner.bundleIdentifier, owner.appName,
                                           title.isEmpty() ? owner.appName : title,
                                           RectCodable::fromRect(*entry.bounds),
                                           m_displayMapper.displayID(*entry.bounds), order});
        // Advances only for kept windows, so numbers have no gaps: if the second of three entries
        // is skipped, the others get 0 and 1.
        ++order;
    }
    return snapshots;
}

} // namespace pellory
