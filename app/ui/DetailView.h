#pragma once

#include "app/ui/ViewContext.h"
#include "model/AutomationRule.h"
#include "model/WorkspaceState.h"

#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace pellory {

class AutomationTriggerRow;
class DisplayLayoutRow;
class IconTile;

/**
 * The editor of one workspace: icon and name (saved on every change of the text), restore,
 * what it launches, closes and moves, its saved display layout beside the current one, its
 * four automation triggers, and a guarded delete. Shows nothing once the workspace is gone.
 */
class DetailView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumWindowRows = 10;

    DetailView(const QUuid& stateID, ViewContext context, QWidget* parent = nullptr);

    QUuid stateID() const { return m_stateID; }
    /** The shown workspace as the store holds it now; none once deleted. */
    std::optional<WorkspaceState> state() const;

    /** The name of the saved display the window was on, when its id is among the saved displays. */
    static std::optional<QString> displayName(const WindowSnapshot& window, const WorkspaceState& state);
    /** The chip text of a closed application: the part after the last ".". */
    static QString closedAppLabel(const QString& bundleIdentifier);

    /** Asked before deleting; answers whether to go ahead. Defaults to a confirmation alert. */
    void setDeleteConfirmation(std::function<bool()> confirm) { m_confirmDelete = std::move(confirm); }

    // Read by tests and by the screenshots.
    QLineEdit* nameField() const { return m_nameField; }
    QWidget* contentWidget() const { return m_content; }
    QStringList groupTitles() const;
    QStringList windowRowTexts() const;
    std::optional<QString> overflowText() const;
    QList<DisplayLayoutRow*> displayLayoutRows() const;
    QList<AutomationTriggerRow*> triggerRows() const;
    bool isShowingPausedNotice() const;
    /** Runs the Delete button's flow (confirmation, then delete). */
    void requestDelete();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    void refresh();
    void rebuildSections(const WorkspaceState& state);
    void syncFromState(const WorkspaceState& state);
    void nameEdited(const QString& text);
    QWidget* launchesBox(const WorkspaceState& state);
    QWidget* closedAppsBox(const WorkspaceState& state);
    QWidget* windowsBox(const WorkspaceState& state);
    QWidget* displayLayoutBox(const WorkspaceState& state);
    QWidget* automationBox(const WorkspaceState& state);
    QWidget* dangerZoneBox();

    QUuid m_stateID;
    ViewContext m_context;
    QString m_name;
    QString m_icon;
    QString m_accentHex;
    std::function<bool()> m_confirmDelete;

    QScrollArea* m_scroll;
    QWidget* m_content;
    QVBoxLayout* m_sections = nullptr;
    IconTile* m_iconTile = nullptr;
    QLineEdit* m_nameField = nullptr;
    std::optional<WorkspaceState> m_builtFrom; ///< the record the sections show, name fields blanked
    bool m_builtWithAutomation = true;
    bool m_syncing = false;
};

} // namespace pellory
