#pragma once

#include "model/AutomationRule.h"
#include "model/DisplaySignature.h"
#include "model/LaunchTarget.h"
#include "model/WindowSnapshot.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <vector>

namespace pellory {

/** One saved workspace. */
struct WorkspaceState {
    QUuid id;
    QString name;
    QString icon;
    QString accentHex;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::vector<LaunchTarget> launches;
    QStringList closedBundleIdentifiers;
    std::vector<WindowSnapshot> windows;
    DisplaySignature displaySignature;
    QString notes;
    std::optional<int> shortcutNumber;
    std::vector<AutomationRule> automationRules;

    /** Number of distinct bundle identifiers among the launches. */
    int appCount() const;
    /** The enabled rules, in stored order. */
    std::vector<AutomationRule> enabledAutomationRules() const;

    bool operator==(const WorkspaceState&) const = default;
};

} // namespace pellory
