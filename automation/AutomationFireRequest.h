#pragma once

#include "model/AutomationRule.h"

#include <QString>
#include <QUuid>

namespace pellory {

/** The engine's decision: restore this workspace under this rule, for this shown reason. */
struct AutomationFireRequest {
    QUuid workspaceID;
    AutomationRule rule;
    QString reason;

    bool operator==(const AutomationFireRequest&) const = default;
};

} // namespace pellory
