#pragma once

#include "displays/DisplayChangeEvent.h"
#include "model/AutomationTriggerKind.h"
#include "model/RestoreBehavior.h"
#include "model/WorkspaceState.h"
#include "workspace/WindowsWithoutPage.h"

#include <QString>
#include <QStringList>

/** The one-line outcome texts the store shows in its status message. */
namespace pellory::StoreStatusText {

/**
 * After a capture: "<action> <name>, but <n> <app> window(s) saved without
 * (its/their) page(s)." for the first browser in `withoutPage`, else
 * "<action> <name>, but <app> URLs need Automation permission." for the first
 * launch of a `warningBrowsers` app without URLs, else
 * "<action> <name> · <n> display(s).".
 */
QString captured(const WorkspaceState& state, const QString& action, const QStringList& warningBrowsers,
                 const std::vector<WindowsWithoutPage>& withoutPage = {});
QString captureFailed();
/** "Restored <name>." */
QString restored(const QString& name);
QString restoreFailed();
/** A display change that restored nothing: "Display connected · <summary>" and so on. */
QString displayChange(const DisplayChangeEvent& event);
/** "<reason>: restored <name> (<short title>)." */
QString automationRestored(const QString& reason, const QString& name, RestoreBehavior behavior);
/** "<reason>, but restore failed." */
QString automationFailed(const QString& reason);
/** "<kind title> armed for <name>." or "... disarmed for <name>." */
QString ruleChanged(AutomationTriggerKind kind, bool isEnabled, const QString& name);

} // namespace pellory::StoreStatusText
