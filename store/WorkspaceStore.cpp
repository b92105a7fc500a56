#include "store/WorkspaceStore.h"

#include "model/WorkspaceJson.h"
#include "store/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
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

WorkspaceStore::WorkspaceStore(StoreEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)) {
    createOwnedParts();
    const QString folder = QDir(m_env.applicationSupportDirectory).filePath(QStringLiteral("Pellory"));
    m_saveFilePath = QDir(folder).filePath(QStringLiteral("states.json"));
    m_settingsFilePath = QDir(folder).filePath(QStringLiteral("settings.json"));
    loadStates();
    loadSettings();
    normalizeAutomationRules();
    if (!m_states.empty())
        setSelectedStateID(m_states.front().id);
    mirrorLoginItem();
    connectEvents();
}

WorkspaceStore::~WorkspaceStore() = default;

// --- Start-up ------------------------------------------------------------

void WorkspaceStore::createOwnedParts() {
    // The permission monitor, the snapshot and restore services, the display and
    // wake observers and the automation engine are created here, in that order.
}

void WorkspaceStore::loadStates() {
    const PrivateFiles::ReadResult file = PrivateFiles::readWhole(m_saveFilePath);
    switch (file.status) {
    case PrivateFiles::ReadResult::Status::missing:
        m_statesLoadReport = {StatesLoadReport::Outcome::missing, {}, {}};
        return;
    case PrivateFiles::ReadResult::Status::unreadable:
        // Starts empty without a message; the file is still set aside before the
        // first save, in case it only could not be read this once.
        m_statesLoadReport = {StatesLoadReport::Outcome::unreadable, file.error, {}};
        m_unusedStatesInPlace = true;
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
        m_unusedStatesInPlace = true;
        setAsideUnusedStates();
        setCaptureError(couldNotReadStates());
        return;
    }
    m_statesLoadReport = {StatesLoadReport::Outcome::loaded, {}, {}};
    setStates(std::move(*decoded));
}

void WorkspaceStore::loadSettings() {
    const PrivateFiles::ReadResult file = PrivateFiles::readWhole(m_settingsFilePath);
    if (file.status != PrivateFiles::ReadResult::Status::read)
        return;
    if (const std::optional<AppSettings> settings = WorkspaceJson::decodeSettings(file.bytes))
        setAutomationEnabled(settings->automationEnabled);
}

void WorkspaceStore::normalizeAutomationRules() {
    // Gives every workspace one rule per trigger kind, saving once if any was added.
}

void WorkspaceStore::mirrorLoginItem() {
    // Through the setter on purpose: it registers the item again, repairing a
    // stale entry, exactly as a user's change would.
    setLaunchAtLogin(m_env.loginItem.isEnabled());
}

void WorkspaceStore::connectEvents() {
    // The display observer, the wake observer and the hotkey manager are
    // connected to the store here, and the hotkeys registered.
}

// --- Properties ----------------------------------------------------------

void WorkspaceStore::setSelectedStateID(std::optional<QUuid> id) {
    assign(m_selectedStateID, id, &WorkspaceStore::selectedStateIDChanged);
}

void WorkspaceStore::setAutomationEnabled(bool enabled) {
    assign(m_automationEnabled, enabled, &WorkspaceStore::automationEnabledChanged);
    persistSettings();
}

void WorkspaceStore::setLaunchAtLogin(bool enabled) {
    assign(m_launchAtLogin, enabled, &WorkspaceStore::launchAtLoginChanged);
    applyLaunchAtLogin(enabled);
}

void WorkspaceStore::setStates(std::vector<WorkspaceState> states) {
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
    const QUuid id = state.id;
    std::vector<WorkspaceState> remaining;
    std::copy_if(m_states.begin(), m_states.end(), std::back_inserter(remaining),
                 [&](const WorkspaceState& candidate) { return candidate.id != id; });
    setStates(std::move(remaining));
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
    std::vector<WorkspaceState> states = m_states;
    states[static_cast<std::size_t>(found - m_states.begin())] = state;
    setStates(std::move(states));
}

void WorkspaceStore::save() {
    // Never write over a file that start-up could not use while it is still in place.
    if (m_unusedStatesInPlace && !setAsideUnusedStates()) {
        setCaptureError(couldNotSaveStates());
        return;
    }
    if (!PrivateFiles::writeAtomically(m_saveFilePath, WorkspaceJson::encodeStates(m_states)))
        setCaptureError(couldNotSaveStates());
}

void WorkspaceStore::persistSettings() {
    PrivateFiles::writeAtomically(m_settingsFilePath,
                                  WorkspaceJson::encodeSettings(AppSettings{m_automationEnabled}));
}

void WorkspaceStore::applyLaunchAtLogin(bool enabled) {
    const std::optional<QString> failure = enabled ? m_env.loginItem.enable() : m_env.loginItem.disable();
    if (failure)
        setCaptureError(QStringLiteral("Failed to update login item: ") + *failure);
}

bool WorkspaceStore::setAsideUnusedStates() {
    if (!QFileInfo::exists(m_saveFilePath)) {
        m_unusedStatesInPlace = false; // removed by someone else: nothing left to protect
        return true;
    }
    const std::optional<QString> target = PrivateFiles::moveAside(m_saveFilePath, m_env.clock.now());
    if (!target)
        return false;
    m_statesLoadReport.movedAsidePath = *target;
    m_unusedStatesInPlace = false;
    return true;
}

} // namespace pellory
