#pragma once

#include "app/ui/ViewContext.h"
#include "model/AutomationRule.h"
#include "model/WorkspaceState.h"

#include <QWidget>
#include <vector>

class QScrollArea;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace pellory {

class DetailView;
class DisclosureHeader;
class PermissionStatusRow;
class SidebarRow;
class Switch;

/**
 * The main window: a sidebar with the permission checklist, the two settings switches and the
 * workspace list, beside the editor of the selected workspace. Keeps the selection valid as the
 * list changes and deletes workspaces from the list.
 */
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(ViewContext context, QWidget* parent = nullptr);

    /** Deletes the workspaces at these list positions; ids are collected first, gone ones skipped. */
    void deleteRows(const std::vector<int>& positions);

    bool permissionsExpanded() const { return m_permissionsExpanded; }
    void setPermissionsExpanded(bool expanded, bool animated = false);
    /** Whether the permission monitor reports everything needed (missing browsers count as fine). */
    bool allPermissionsGranted() const;

    QList<SidebarRow*> sidebarRows() const;
    QList<PermissionStatusRow*> permissionRows() const;
    /** The editor shown, null while the placeholder is shown. */
    DetailView* detailView() const { return m_detail; }
    bool isShowingPlaceholder() const;
    Switch* launchAtLoginSwitch() const { return m_launchAtLogin; }
    Switch* automationSwitch() const { return m_automation; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSidebar();
    QWidget* buildPermissionsSection();
    QWidget* buildSwitchesSection();
    QWidget* buildPlaceholder();
    void rebuildSidebarRows();
    void rebuildPermissionRows();
    void showDetail();
    void repairSelection();
    void permissionsChanged();
    void refreshPermissions();

    ViewContext m_context;
    QSplitter* m_splitter = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
    DisclosureHeader* m_permissionsHeader = nullptr;
    QWidget* m_permissionsBody = nullptr;
    QVBoxLayout* m_permissionRows = nullptr;
    Switch* m_launchAtLogin = nullptr;
    Switch* m_automation = nullptr;
    QStackedWidget* m_detailArea = nullptr;
    QWidget* m_placeholder = nullptr;
    DetailView* m_detail = nullptr;
    bool m_permissionsExpanded = true;
    bool m_lastAllGranted = false;
};

} // namespace pellory
