#pragma once

#include "automation/AutomationFireRequest.h"
#include "displays/DisplayChangeEvent.h"
#include "model/AutomationRule.h"
#include "model/RestoreBehavior.h"
#include "model/WorkspaceState.h"
#include "platform/PrivateFiles.h"
#include "store/AnalyticsClient.h"
#include "store/StatesLoadReport.h"
#include "store/StoreEnvironment.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

namespace pellory {

class AutomationEngine;
class GlobalHotkeyManager;
class MonitorObserver;
class PermissionMonitor;
class SleepWakeObserver;
class WorkspaceRestoreService;
class WorkspaceSnapshotService;

/**
 * The single owner of the application's state: the saved workspaces, the
 * selection, the settings and the outcome texts of the latest operations.
 * Main thread only. Every property announces itself through its NOTIFY
 * signal only when it takes a value different from the one it held.
 * Operations never return errors; they report through captureError(),
 * restoreError() and statusMessage().
 */
class WorkspaceStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::vector<WorkspaceState> states READ states NOTIFY statesChanged)
    Q_PROPERTY(std::optional<QUuid> selectedStateID READ selectedStateID WRITE setSelectedStateID NOTIFY
                   selectedStateIDChanged)
    Q_PROPERTY(bool isCapturing READ isCapturing NOTIFY isCapturingChanged)
    Q_PROPERTY(bool isRestoring READ isRestoring NOTIFY isRestoringChanged)
    Q_PROPERTY(std::optional<QString> captureError READ captureError NOTIFY captureErrorChanged)
    Q_PROPERTY(std::optional<QString> restoreError READ restoreError NOTIFY restoreErrorChanged)
    Q_PROPERTY(std::optional<QDateTime> lastMonitorEvent READ lastMonitorEvent NOTIFY lastMonitorEventChanged)
    Q_PROPERTY(std::optional<DisplayChangeEvent> lastDisplayChange READ lastDisplayChange NOTIFY
                   lastDisplayChangeChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool automationEnabled READ automationEnabled WRITE setAutomationEnabled NOTIFY
                   automationEnabledChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)

public:
    /** The status text until an operation replaces it. */
    static QString readyStatusMessage() { return QStringLiteral("Ready to capture your workspace."); }

    /** The cooldown of automatic restores, in seconds. */
    static constexpr double automationCooldown = 4.0;
    /**
     * The largest states.json start-up reads (64 MiB, thousands of times a real
     * list). A larger file is not loaded, and never moved or written over.
     */
    static constexpr qint64 maxStatesFileBytes = qint64(64) * 1024 * 1024;
    /** The largest settings.json read; a larger one counts as not decodable. */
    static constexpr qint64 maxSettingsFileBytes = qint64(1) * 1024 * 1024;

    /**
     * Creates the owned parts, loads states.json and settings.json from
     * "<applicationSupportDirectory>/Pellory", gives every workspace one rule per
     * trigger kind, selects the first workspace, mirrors the login item, connects
     * the display and wake observers and registers the global hotkeys. Creates no
     * file or folder unless a loaded value is written back (settings.json always
     * is when it could be read; states.json when a rule had to be added).
     */
    explicit WorkspaceStore(StoreEnvironment environment, QObject* parent = nullptr);
    /** Releases the global hotkeys. Delayed window work of earlier restores may still be running. */
    ~WorkspaceStore() override;

    /** All saved workspaces, in list order. */
    const std::vector<WorkspaceState>& states() const { return m_states; }
    /** The workspace selected in the main window (not persisted). */
    std::optional<QUuid> selectedStateID() const { return m_selectedStateID; }
    void setSelectedStateID(std::optional<QUuid> id);
    /** True only while a capture runs. */
    bool isCapturing() const { return m_isCapturing; }
    /** True only while the main-thread part of a manual restore runs. */
    bool isRestoring() const { return m_isRestoring; }
    /** The last error of capturing, loading, saving or the login item. */
    std::optional<QString> captureError() const { return m_captureError; }
    /** The last error of a restore, manual or automatic. */
    std::optional<QString> restoreError() const { return m_restoreError; }
    /** When the last settled display change happened. */
    std::optional<QDateTime> lastMonitorEvent() const { return m_lastMonitorEvent; }
    /** The last settled display change. */
    std::optional<DisplayChangeEvent> lastDisplayChange() const { return m_lastDisplayChange; }
    /** One line describing the latest outcome. */
    QString statusMessage() const { return m_statusMessage; }
    /** The global automation switch. */
    bool automationEnabled() const { return m_automationEnabled; }
    /** Stores the value, then always writes settings.json (also when the value did not change). */
    void setAutomationEnabled(bool enabled);
    /** Whether the application starts at login. */
    bool launchAtLogin() const { return m_launchAtLogin; }
    /**
     * Stores the value, then always applies it to the login item; a failure sets
     * captureError to "Failed to update login item: " and the description.
     */
    void setLaunchAtLogin(bool enabled);

    /**
     * Removes every workspace with the id of `state`, moves the selection to the
     * new first workspace if it pointed at the removed one, and saves.
     */
    void deleteState(const WorkspaceState& state);
    /**
     * Writes states.json. When another writer replaced or edited the file since
     * this store last read or wrote it, its changes are taken in first (see
     * mergeStates), so that no workspace saved elsewhere is lost. A failure sets
     * captureError to "Could not save workspace states."; success leaves
     * captureError alone.
     */
    void save();
    /** Whether the latest save() wrote states.json (true before any save). */
    bool lastSaveSucceeded() const { return m_lastSaveSucceeded; }
    /** Why the latest save() failed, with the path and the system's reason; empty after a success. */
    QString lastSaveFailure() const { return m_lastSaveFailure; }
    /** Whether any save() since start-up wrote states.json: the list in memory is then the saved one. */
    bool hasSavedStates() const { return m_hasSavedStates; }
    /** Writes settings.json; failures are ignored. */
    void persistSettings();
    /** Puts `state` in place of the workspace with its id (for the editor, which saves after). No-op if none.
     */
    void replaceState(const WorkspaceState& state);

    /**
     * Captures the desktop as a workspace. A workspace whose name matches without
     * regard to case is updated in place (keeping its id, creation time, shortcut
     * number and rules); otherwise the new one goes to the front with the smallest
     * free shortcut number and the default rules. Either way it is selected and
     * saved. Failure: captureError and "Capture failed.". Browser windows saved
     * without their page are named in captureNotices().
     */
    void captureState(const QString& name, const QString& icon, const QString& accentHex,
                      const QString& notes);
    /** What the latest capture could not save of what it saw, one sentence per line; empty when nothing. */
    QStringList captureNotices() const { return m_captureNotices; }
    /**
     * Restores a workspace by hand: "Restored NAME." on success, else restoreError
     * and "Restore failed.". Returns once the window placement is scheduled.
     */
    void restore(const WorkspaceState& state, RestoreBehavior behavior);

    /** The workspace's first rule of `kind`, or a new disabled default rule (not added to it). */
    AutomationRule automationRule(const WorkspaceState& state, AutomationTriggerKind kind) const;
    /**
     * Arms or disarms a trigger of the workspace with this id and saves. Arming a
     * display trigger disarms it on every other workspace. No-op for an unknown id.
     */
    void setAutomationRule(const QUuid& workspaceID, AutomationTriggerKind kind, bool isEnabled);
    /** Changes a trigger's restore behaviour and saves. No-op for an unknown id. */
    void setAutomationBehavior(const QUuid& workspaceID, AutomationTriggerKind kind,
                               RestoreBehavior behavior);

    /** Browser and window-control permissions, re-read after each capture. */
    PermissionMonitor& permissionMonitor() const { return *m_permissionMonitor; }
    /** The restore service (to learn when a restore's delayed window work is done). */
    const WorkspaceRestoreService& restoreService() const { return *m_restoreService; }
    /** The engine's memory of the last automatic restore. */
    const AutomationEngine& automationEngine() const { return *m_automationEngine; }

    /** "<applicationSupportDirectory>/Pellory/states.json". */
    QString saveFilePath() const { return m_saveFilePath; }
    /** "<applicationSupportDirectory>/Pellory/settings.json". */
    QString settingsFilePath() const { return m_settingsFilePath; }
    /** What start-up found in states.json (the command line reports it). */
    const StatesLoadReport& statesLoadReport() const { return m_statesLoadReport; }

Q_SIGNALS:
    void statesChanged();
    void selectedStateIDChanged();
    void isCapturingChanged();
    void isRestoringChanged();
    void captureErrorChanged();
    void restoreErrorChanged();
    void lastMonitorEventChanged();
    void lastDisplayChangeChanged();
    void statusMessageChanged();
    void automationEnabledChanged();
    void launchAtLoginChanged();

private:
    /** Stores `value`; announces it through `changed` only when it differs from the old value. */
    template <typename T> void assign(T& member, T value, void (WorkspaceStore::*changed)()) {
        if (member == value)
            return;
        member = std::move(value);
        Q_EMIT(this->*changed)();
    }

    void setStates(std::vector<WorkspaceState> states);
    void setCapturing(bool capturing);
    void setRestoring(bool restoring);
    void setCaptureError(std::optional<QString> error);
    void setRestoreError(std::optional<QString> error);
    void setLastMonitorEvent(std::optional<QDateTime> moment);
    void setLastDisplayChange(std::optional<DisplayChangeEvent> event);
    void setStatusMessage(QString message);

    // Start-up steps, in the order the constructor runs them.
    void createOwnedParts();
    void loadStates();
    void loadSettings();
    void normalizeAutomationRules();
    void mirrorLoginItem();
    void connectEvents();

    // Events (called on the main thread through callbacks that hold the store weakly).
    void handleDisplayChange(const DisplayChangeEvent& event);
    void handleWakeFromSleep();
    void handleHotkey(int number);
    void fireAutomation(const AutomationFireRequest& request, const WorkspaceState& state);

    /** The position of the workspace with this id; nullopt when there is none. */
    std::optional<std::size_t> indexOf(const QUuid& id) const;
    void applyLaunchAtLogin(bool enabled);
    /** Moves the states.json start-up could not use out of the way; false while it is still in place. */
    bool setAsideUnusedStates();
    /** Takes in what another writer left in states.json since the last read or write; false when it cannot.
     */
    bool adoptChangesOnDisk(QString* failure);

    StoreEnvironment m_env;
    AnalyticsClient m_analytics;
    // Created in this order; released in the reverse one.
    std::unique_ptr<PermissionMonitor> m_permissionMonitor;
    std::unique_ptr<WorkspaceSnapshotService> m_snapshotService;
    std::unique_ptr<WorkspaceRestoreService> m_restoreService;
    std::unique_ptr<MonitorObserver> m_monitorObserver;
    std::unique_ptr<SleepWakeObserver> m_sleepWakeObserver;
    std::unique_ptr<AutomationEngine> m_automationEngine;
    std::unique_ptr<GlobalHotkeyManager> m_hotkeyManager;
    QString m_saveFilePath;
    QString m_settingsFilePath;
    StatesLoadReport m_statesLoadReport;
    bool m_lastSaveSucceeded = true;
    QString m_lastSaveFailure;
    bool m_hasSavedStates = false;
    bool m_statesTooLarge = false;                       ///< states.json is over the bound: never replaced
    std::vector<WorkspaceState> m_savedStates;           ///< the list as last read from or written to disk
    std::optional<PrivateFiles::FileStamp> m_savedStamp; ///< the file as last read or written
    bool m_unusedStatesInPlace = false; ///< a states.json start-up could not use, not yet set aside

    std::vector<WorkspaceState> m_states;
    std::optional<QUuid> m_selectedStateID;
    bool m_isCapturing = false;
    bool m_isRestoring = false;
    std::optional<QString> m_captureError;
    QStringList m_captureNotices;
    std::optional<QString> m_restoreError;
    std::optional<QDateTime> m_lastMonitorEvent;
    std::optional<DisplayChangeEvent> m_lastDisplayChange;
    QString m_statusMessage = readyStatusMessage();
    bool m_automationEnabled = true;
    bool m_launchAtLogin = false;
};

} // namespace pellory
