/*
 * Keeps the workspace list and the settings in memory, loads and writes their two JSON files, and
 * routes display, wake and hotkey events to the store. The constructor runs its steps in a fixed
 * order, with the events connected last so that handlers find a loaded list. Changes to properties
 * go through assign(), which stores the value and then signals. Writing the list goes through
 * save(), which first settles whether the file on disk may be replaced and merges what another
 * writer left there. The last known disk content, m_savedStates, and its stamp, m_savedStamp, make
 * that merge possible and must move forward together with the file.
 */
#include "store/WorkspaceStore.h"

#include "automation/AutomationEngine.h"
#include "automation/GlobalHotkeyManager.h"
#include "model/WorkspaceJson.h"
#include "observers/MonitorObserver.h"
#include "observers/PermissionMonitor.h"
#include "observers/SleepWakeObserver.h"
#include "platform/PrivateFiles.h"
#include "store/StatesMerge.h"
#include "workspace/WorkspaceRestoreService.h"
#include "workspace/WorkspaceSnapshotService.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

namespace pellory {

namespace {

QString couldNotReadStates() {
    return QStringLiteral("Could not read saved states.");
}

QString couldNotSaveStates() {
    return QStringLiteral("Could not save workspace states.");
}

} // namespace

// m_analytics reads from m_env, not from the parameter, which has been moved from by then. This
// relies on m_env being declared before m_analytics in the class, because members are initialised
// in declaration order.
WorkspaceStore::WorkspaceStore(StoreEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_analytics(m_env.analyticsSink) {
    createOwnedParts();
    const QString folder = QDir(m_env.applicationSupportDirectory).filePath(QStringLiteral("Pellory"));
    m_saveFilePath = QDir(folder).filePath(QStringLiteral("states.json"));
    m_settingsFilePath = QDir(folder).filePath(QStringLiteral("settings.json"));
    loadStates();
    loadSettings();
    normalizeAutomationRules();
    // Selected only after the rules are completed: the save in that step can merge in another
    // writer's list and so change which workspace comes first.
    if (!m_states.empty())
        setSelectedStateID(m_states.front().id);
    mirrorLoginItem();
    connectEvents();
}

WorkspaceStore::~WorkspaceStore() {
    // The grabs are the platform's, not ours: release them before anything else goes.
    m_hotkeyManager->unregisterHotkeys();
    // The weak pointer inside the callbacks is cleared only by the QObject destructor, which runs
    // after this class's members are destroyed. Until then it still looks valid, so the callbacks
    // are removed here to keep a late event from reaching a half-destroyed store.
    m_hotkeyManager->onTrigger = nullptr;
    m_monitorObserver->onDisplaysChanged = nullptr;
    m_sleepWakeObserver->onDidWake = nullptr;
}

// --- Start-up ------------------------------------------------------------

void WorkspaceStore::createOwnedParts() {
    // Refers to the member, since the constructor's argument is already moved from.
    StoreEnvironment& env = m_env;
    m_permissionMonitor =
        std::make_unique<PermissionMonitor>(env.windowServer, env.browserAccessProbe, env.appLauncher,
                                            env.scriptRunner, env.scheduler, env.profile);
    m_snapshotService = std::make_unique<WorkspaceSnapshotService>(env.windowServer, env.screenSource,
                                                                   env.scriptRunner, env.clock, env.profile);
    m_restoreService =
        std::make_unique<WorkspaceRestoreService>(env.windowServer, env.appLauncher, env.scriptRunner,
                                                  env.scheduler, env.clock, env.screenSource, env.profile);
    m_monitorObserver = std::make_unique<MonitorObserver>(env.screenSource, env.scheduler, env.clock);
    m_sleepWakeObserver = std::make_unique<SleepWakeObserver>(env.sleepWakeSource, env.scheduler);
    m_automationEngine = std::make_unique<AutomationEngine>(env.clock, automationCooldown);
    m_hotkeyManager =
        std::make_unique<GlobalHotkeyManager>(env.hotkeyService, env.scheduler, env.diagnostics);
}

// Only a file that is read and decoded fills the list; every other outcome leaves it empty and
// records the reason in m_statesLoadReport. The two flags set on the way carry over to save():
// m_unusedStatesInPlace makes it move the file first, m_statesTooLarge makes it refuse to write.
void WorkspaceStore::loadStates() {
    const PrivateFiles::ReadResult file = PrivateFiles::readWhole(m_saveFilePath, maxStatesFileBytes);
    switch (file.status) {
    case PrivateFiles::ReadResult::Status::missing:
        // No flag and no stamp are set. If another program creates the file before the first save,
        // the empty stamp makes adoptChangesOnDisk() read and merge it.
        m_statesLoadReport = {StatesLoadReport::Outcome::missing, {}, {}};
        return;
    case PrivateFiles::ReadResult::Status::unreadable:
        // Starts empty without a message; the file is still set aside before the
        // first save, in case it only could not be read this once.
        m_statesLoadReport = {StatesLoadReport::Outcome::unreadable, file.error, {}};
        m_unusedStatesInPlace = true;
        return;
    case PrivateFiles::ReadResult::Status::tooLarge:
        // Size alone says nothing about whether the content is the user's: it
        // stays exactly where it is, and nothing is ever written over it.
        m_statesLoadReport = {StatesLoadReport::Outcome::tooLarge, file.error, {}};
        m_statesTooLarge = true;
        setCaptureError(couldNotReadStates());
        return;
    case PrivateFiles::ReadResult::Status::read:
        break;
    }
    QString error;
    std::optional<std::vector<WorkspaceState>> decoded = WorkspaceJson::decodeStates(file.bytes, &error);
    if (!decoded) {
        // The file may be the user's only copy of their workspaces (written by a
        // newer version, or edited by hand): keep it under another name before
        // anything can write over it.
        m_statesLoadReport = {StatesLoadReport::Outcome::undecodable, error, {}};
        // Raised before the move, so that a failed attempt leaves it set and save() tries again.
        // The report is filled before the move too, because a successful one adds the new path to
        // it.
        m_unusedStatesInPlace = true;
        setAsideUnusedStates();
        setCaptureError(couldNotReadStates());
        return;
    }
    m_statesLoadReport = {StatesLoadReport::Outcome::loaded, {}, {}};
    // This copy is the common base for later merges, and has to be taken before the list is moved
    // into m_states.
    m_savedStates = *decoded;
    m_savedStamp = PrivateFiles::stampOf(m_saveFilePath);
    setStates(std::move(*decoded));
}

void WorkspaceStore::loadSettings() {
    const PrivateFiles::ReadResult file = PrivateFiles::readWhole(m_settingsFilePath, maxSettingsFileBytes);
    // Missing, unreadable and oversized files are treated alike: automation keeps its default, on,
    // and no error is shown.
    if (file.status != PrivateFiles::ReadResult::Status::read)
        return;
    if (const std::optional<AppSettings> settings = WorkspaceJson::decodeSettings(file.bytes))
        setAutomationEnabled(settings->automationEnabled);
}

// Adds the rules a loaded workspace lacks. An empty list passes the first check at once, so a
// start without workspaces saves nothing here.
void WorkspaceStore::normalizeAutomationRules() {
    const auto hasEveryKind = [](const WorkspaceState& state) {
        return std::all_of(allAutomationTriggerKinds.begin(), allAutomationTriggerKinds.end(),
                           [&](AutomationTriggerKind kind) {
                               return std::any_of(state.automationRules.begin(), state.automationRules.end(),
                                                  [&](const AutomationRule& rule) { return rule.kind == kind; });
                           });
    };
    // The usual case, and no copy of a list that may be large.
    if (std::all_of(m_states.begin(), m_states.end(), hasEveryKind))
        return;
    // The work is done on a copy because assign() compares old and new: rules added directly to
    // m_states would raise no statesChanged.
    std::vector<WorkspaceState> states = m_states;
    bool changed = false;
    for (WorkspaceState& state : states) {
        if (state.automationRules.empty()) {
            state.automationRules = AutomationRule::defaults();
            changed = true;
            continue;
        }
        // Duplicates of a kind stay as they are: only missing kinds are added, in case order.
        for (AutomationTriggerKind kind : allAutomationTriggerKinds) {
            // With kinds A, B and C, a workspace holding rules A, A, B gets only C, at the end: A,
            // A, B, C.
            const bool present = std::any_of(state.automationRules.begin(), state.automationRules.end(),
                                             [&](const AutomationRule& rule) { return rule.kind == kind; });
            if (!present) {
                state.automationRules.push_back(AutomationRule::makeDefault(kind));
                changed = true;
            }
        }
    }
    if (!changed)
        return;
    setStates(std::move(states));
    save();
}

// When the item is off, the setter calls disable() in the same way.
void WorkspaceStore::mirrorLoginItem() {
    // Through the setter on purpose: it registers the item again, repairing a
    // stale entry, exactly as a user's change would.
    setLaunchAtLogin(m_env.loginItem.isEnabled());
}

void WorkspaceStore::connectEvents() {
    // The observers and the manager are ours, but the manager defers its calls
    // to the main loop: every callback checks that the store still exists.
    const QPointer<WorkspaceStore> self(this);
    m_monitorObserver->onDisplaysChanged = [self](const DisplayChangeEvent& event) {
        if (self)
            self->handleDisplayChange(event);
    };
    m_sleepWakeObserver->onDidWake = [self] {
        if (self)
            self->handleWakeFromSleep();
    };
    m_hotkeyManager->onTrigger = [self](int number) {
        if (self)
            self->handleHotkey(number);
    };
    // Registered after onTrigger is set, so that the first key press already has a handler.
    m_hotkeyManager->registerHotkeys();
}

// --- Properties ----------------------------------------------------------

void WorkspaceStore::setSelectedStateID(std::optional<QUuid> id) {
    // The id is not checked against the list, so code that removes workspaces has to correct the
    // selection itself, as deleteState() and adoptChangesOnDisk() do.
    assign(m_selectedStateID, id, &WorkspaceStore::selectedStateIDChanged);
}

void WorkspaceStore::setAutomationEnabled(bool enabled) {
    assign(m_automationEnabled, enabled, &WorkspaceStore::automationEnabledChanged);
    // Must follow the assignment: persistSettings() encodes the member and takes no value.
    persistSettings();
}

void WorkspaceStore::setLaunchAtLogin(bool enabled) {
    // Stores what was asked for, before the login item is changed. A failure does not take it back
    // and is reported through captureError.
    assign(m_launchAtLogin, enabled, &WorkspaceStore::launchAtLoginChanged);
    applyLaunchAtLogin(enabled);
}

void WorkspaceStore::setStates(std::vector<WorkspaceState> states) {
    // When the lists differ, references and iterators into the old m_states must not be used after
    // this call.
    assign(m_states, std::move(states), &WorkspaceStore::statesChanged);
}

void WorkspaceStore::setCapturing(bool capturing) {
    assign(m_isCapturing, capturing, &WorkspaceStore::isCapturingChanged);
}

void WorkspaceStore::setRestoring(bool restoring) {
    assign(m_isRestoring, restoring, &WorkspaceStore::isRestoringChanged);
}

void WorkspaceStore::setCaptureError(std::optional<QString> error) {
    assign(m_captureError, std::move(error), &WorkspaceStore::captureErrorChanged);
}

void WorkspaceStore::setRestoreError(std::optional<QString> error) {
    assign(m_restoreError, std::move(error), &WorkspaceStore::restoreErrorChanged);
}

void WorkspaceStore::setLastMonitorEvent(std::optional<QDateTime> moment) {
    assign(m_lastMonitorEvent, std::move(moment), &WorkspaceStore::lastMonitorEventChanged);
}

void WorkspaceStore::setLastDisplayChange(std::optional<DisplayChangeEvent> event) {
    assign(m_lastDisplayChange, std::move(event), &WorkspaceStore::lastDisplayChangeChanged);
}

void WorkspaceStore::setStatusMessage(QString message) {
    assign(m_statusMessage, std::move(message), &WorkspaceStore::statusMessageChanged);
}

// --- Operations ----------------------------------------------------------

void WorkspaceStore::deleteState(const WorkspaceState& state) {
    // Copied first, because the caller may pass a reference to an element of m_states, which
    // setStates() replaces.
    const QUuid id = state.id;
    std::vector<WorkspaceState> remaining;
    std::copy_if(m_states.begin(), m_states.end(), std::back_inserter(remaining),
                 [&](const WorkspaceState& candidate) { return candidate.id != id; });
    setStates(std::move(remaining));
    // Runs after the list is replaced, so front() is the new first workspace. With A, B, C and B
    // selected, deleting B selects A, while deleting C leaves B selected. Deleting the last
    // workspace clears the selection.
    if (m_selectedStateID == id)
        setSelectedStateID(m_states.empty() ? std::nullopt : std::optional<QUuid>(m_states.front().id));
    save();
}

void WorkspaceStore::replaceState(const WorkspaceState& state) {
    const auto found = std::find_if(m_states.begin(), m_states.end(), [&](const WorkspaceState& candidate) {
        return candidate.id == state.id;
    });
    if (found == m_states.end())
        return;
    // Edited as a copy so that assign() can see the difference. Only the first match is replaced,
    // and its position is worked out before setStates() invalidates the iterator.
    std::vector<WorkspaceState> states = m_states;
    states[static_cast<std::size_t>(found - m_states.begin())] = state;
    setStates(std::move(states));
}

// The conditions are tried in order, and the write is reached only when none of them objects. The
// text in failure doubles as the result, so each step that fails has to leave a reason there.
void WorkspaceStore::save() {
    QString failure;
    // Comes first so that an oversized file is neither moved nor read again. Nothing in this
    // function clears the flag, so later saves end here as well.
    if (m_statesTooLarge) {
        failure = QStringLiteral("%1 is left as it is: it is larger than %2 bytes, and only a file that "
                                 "could be read is ever replaced")
                      .arg(m_saveFilePath)
                      .arg(maxStatesFileBytes);
    } else if (m_unusedStatesInPlace && !setAsideUnusedStates()) {
        // Never write over a file that start-up could not use while it is still in place.
        failure = QStringLiteral("Could not move %1 aside; it is left in place").arg(m_saveFilePath);
    } else if (adoptChangesOnDisk(&failure)) {
        // Encoded only now, because adoptChangesOnDisk() may just have replaced m_states with a
        // merged list.
        const QByteArray bytes = WorkspaceJson::encodeStates(m_states);
        if (PrivateFiles::writeAtomically(m_saveFilePath, bytes, &failure)) {
            // Base and stamp advance only after a successful write. After a failed one they still
            // describe the last known file, so the next save compares against the right content.
            m_savedStates = m_states;
            m_savedStamp = PrivateFiles::stampOf(m_saveFilePath);
        }
    }
    m_lastSaveSucceeded = failure.isEmpty();
    m_lastSaveFailure = failure;
    if (m_lastSaveSucceeded) {
        // Stays set when a later save fails; m_lastSaveSucceeded tells about the latest one.
        m_hasSavedStates = true;
        return;
    }
    setCaptureError(couldNotSaveStates());
}

void WorkspaceStore::persistSettings() {
    // Failures are not reported; the old file is never replaced by a broken one.
    PrivateFiles::writeAtomically(m_settingsFilePath,
                                  WorkspaceJson::encodeSettings(AppSettings{m_automationEnabled}));
}

// Finds the first match. The position holds only until the list next changes.
std::optional<std::size_t> WorkspaceStore::indexOf(const QUuid& id) const {
    const auto found = std::find_if(m_states.begin(), m_states.end(),
                                    [&](const WorkspaceState& state) { return state.id == id; });
    if (found == m_states.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - m_states.begin());
}

void WorkspaceStore::applyLaunchAtLogin(bool enabled) {
    // An empty result means success, which leaves an earlier captureError standing.
    const std::optional<QString> failure = enabled ? m_env.loginItem.enable() : m_env.loginItem.disable();
    if (failure)
        setCaptureError(QStringLiteral("Failed to update login item: ") + *failure);
}

// Returns true when save() may go on to write m_states, which may have changed by then. On false,
// failure holds the reason and the file is still in place.
bool WorkspaceStore::adoptChangesOnDisk(QString* failure) {
    // With no stamp held, any file found at the path counts as changed and is read.
    const std::optional<PrivateFiles::FileStamp> now = PrivateFiles::stampOf(m_saveFilePath);
    // Unchanged, or removed by hand: either way memory holds everything to keep.
    if (!now || now == m_savedStamp)
        return true;
    const PrivateFiles::ReadResult file = PrivateFiles::readWhole(m_saveFilePath, maxStatesFileBytes);
    // Stays empty both when the file cannot be read and when it cannot be decoded; the two are
    // then handled alike.
    std::optional<std::vector<WorkspaceState>> theirs;
    if (file.status == PrivateFiles::ReadResult::Status::read)
        theirs = WorkspaceJson::decodeStates(file.bytes);
    // Tested before the empty result below, which would otherwise move the oversized file aside.
    // The flag makes later saves stop early.
    if (file.status == PrivateFiles::ReadResult::Status::tooLarge) {
        m_statesTooLarge = true;
        *failure = QStringLiteral("%1 changed on disk and is now larger than %2 bytes; it is left as it is")
                       .arg(m_saveFilePath)
                       .arg(maxStatesFileBytes);
        return false;
    }
    if (!theirs) {
        // Whatever was written there may be someone's: keep it under another name.
        if (!PrivateFiles::moveAside(m_saveFilePath, m_env.clock.now())) {
            *failure =
                QStringLiteral("%1 changed on disk and could not be read or moved aside").arg(m_saveFilePath);
            return false;
        }
        // The stamped file is gone from this path. Should the coming write fail, a file that
        // appears here later is read instead of being taken for the known one.
        m_savedStamp.reset();
        return true;
    }
    // The base tells additions from deletions. If the last saved list was A and the disk now holds
    // A and B, B is new there; had the base held B as well, its absence from memory would mean it
    // was deleted here.
    std::vector<WorkspaceState> merged = mergeStates(m_savedStates, *theirs, m_states);
    // The disk content becomes the new base, after the merge has used the old one. If the write
    // then fails, the next save does not count the same changes again.
    m_savedStates = std::move(*theirs);
    m_savedStamp = now;
    setStates(std::move(merged));
    // The merged list may no longer contain the selected workspace, for instance when the other
    // writer deleted it.
    if (m_selectedStateID && !indexOf(*m_selectedStateID))
        setSelectedStateID(m_states.empty() ? std::nullopt : std::optional<QUuid>(m_states.front().id));
    return true;
}

// True means the path is free for a new file. It runs at start-up for a file that cannot be
// decoded, and again from save() for as long as m_unusedStatesInPlace is set.
bool WorkspaceStore::setAsideUnusedStates() {
    if (!QFileInfo::exists(m_saveFilePath)) {
        m_unusedStatesInPlace = false; // removed by someone else: nothing left to protect
        return true;
    }
    const std::optional<QString> target = PrivateFiles::moveAside(m_saveFilePath, m_env.clock.now());
    // The flag stays set, so the next save tries the move again before it writes anything.
    if (!target)
        return false;
    m_statesLoadReport.movedAsidePath = *target;
    m_unusedStatesInPlace = false;
    m_savedStamp.reset();
    return true;
}

} // namespace pellory
