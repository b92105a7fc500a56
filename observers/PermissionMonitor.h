#pragma once

#include "observers/AutomationPermissionState.h"
#include "platform/AppLauncher.h"
#include "platform/BrowserAccessProbe.h"
#include "platform/PlatformProfile.h"
#include "platform/Scheduler.h"
#include "platform/ScriptRunner.h"
#include "platform/WindowServer.h"

#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace pellory {

/**
 * The current state of the permissions the application depends on: window
 * control, and access to each browser row of the profile. Re-read on demand
 * (nothing watches the platform in between); drives the request flows.
 * Main thread only; changed() is emitted once per operation that changed
 * any state, never when everything stayed the same.
 */
class PermissionMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr Duration accessibilityRecheckDelay = std::chrono::milliseconds(1500);
    static constexpr std::array<Duration, 4> automationPromptDelays = {
        std::chrono::milliseconds(200), std::chrono::milliseconds(600), std::chrono::milliseconds(1200),
        std::chrono::milliseconds(2000)};

    /** Reads every state without prompting and without notifying. The references must outlive the monitor. */
    PermissionMonitor(WindowServer& windows, BrowserAccessProbe& probe, AppLauncher& launcher,
                      ScriptRunner& scripts, Scheduler& scheduler, const PlatformProfile& profile,
                      QObject* parent = nullptr);

    bool accessibilityTrusted() const { return m_accessibilityTrusted; }
    /** What the window server says is missing for window control and how to get it; empty if it says nothing. */
    const QString& accessibilityProblem() const { return m_accessibilityProblem; }
    /** The browser rows, as the profile lists them. */
    const std::vector<PermissionBrowser>& browserRows() const { return m_profile.permissionBrowsers; }
    /** The state of browser row `row` (unavailable for a row that does not exist). */
    AutomationPermissionState browserAutomation(std::size_t row) const;
    /** The identifier row `row` stands for now: its first installed one, else its first. */
    QString browserBundleIdentifier(std::size_t row) const;
    /** The state of the row listing this identifier; nullopt when no row lists it. */
    std::optional<AutomationPermissionState> automationState(const QString& bundleIdentifier) const;

    /** The one place where a browser's access is determined. `prompt` has no effect where no consent exists.
     */
    AutomationPermissionState automationPermissionStatus(const QString& bundleIdentifier, bool prompt);

    /** Re-reads every state without prompting. */
    void refresh();
    /** Asks for window control; if still missing 1.5 s later, opens its settings. */
    void requestAccessibilityPermission();
    /** Opens the browser if installed, then tries the prompt sequence 0.2, 0.6, 1.2 and 2.0 s later. */
    void requestAutomationPermission(const QString& bundleIdentifier);
    /** Opens the settings for browser access, where the platform has any. */
    void openAutomationPrivacySettings();

    /**
     * Opening the platform's settings. The Linux desktop has no such settings
     * for either permission, so both do nothing unless set.
     */
    std::function<void()> openAccessibilitySettings;
    std::function<void()> openAutomationSettings;

Q_SIGNALS:
    void changed();

private:
    struct Row {
        QString bundleIdentifier;
        AutomationPermissionState state = AutomationPermissionState::unavailable();
        bool operator==(const Row&) const = default;
    };

    void readAll();
    Row readRow(const PermissionBrowser& browser);
    void triggerAutomationPrompt(const QString& bundleIdentifier);
    /** Runs `change` and emits changed() when it altered any state. */
    void notifyingChanges(const std::function<void()>& change);

    WindowServer& m_windows;
    BrowserAccessProbe& m_probe;
    AppLauncher& m_launcher;
    ScriptRunner& m_scripts;
    Scheduler& m_scheduler;
    const PlatformProfile& m_profile;
    bool m_accessibilityTrusted = false;
    QString m_accessibilityProblem;
    std::vector<Row> m_rows;
    Lifetime m_lifetime;
};

} // namespace pellory
