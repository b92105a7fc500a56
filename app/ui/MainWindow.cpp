/*
 * Builds a window with a sidebar beside a detail area and keeps both in step with the workspace
 * store. User actions write to the store; its change signals come back here, where the selection
 * is repaired, the rows are rebuilt and the detail page is swapped, so the widgets mirror the
 * store's selection and keep none of their own. Permission changes arrive from the monitor in the
 * same way and fill a group that folds itself. The widgets must be built before the signals are
 * connected, because the handlers use them.
 */
#include "app/ui/MainWindow.h"

#include "app/ui/DetailView.h"
#include "app/ui/DisclosureHeader.h"
#include "app/ui/PermissionRows.h"
#include "app/ui/PermissionStatusRow.h"
#include "app/ui/PlainButton.h"
#include "app/ui/SidebarRow.h"
#include "app/ui/Switch.h"
#include "app/ui/SymbolView.h"
#include "app/ui/Theme.h"
#include "app/ui/Widgets.h"
#include "observers/PermissionMonitor.h"
#include "store/WorkspaceStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pellory {

namespace {

// The splitter's initial 310 for the sidebar lies between these limits.
constexpr int sidebarMinimumWidth = 260;
constexpr int sidebarMaximumWidth = 340;

QLabel* sectionHeader(const QString& text) {
    QLabel* label = makeLabel(text, Theme::font(10, Theme::Weight::semibold, 1.5), Theme::tertiaryText());
    label->setContentsMargins(2, 0, 0, 0);
    return label;
}

} // namespace

MainWindow::MainWindow(ViewContext context, QWidget* parent) : QWidget(parent), m_context(context) {
    setWindowTitle(QStringLiteral("Pellory"));
    setObjectName(QStringLiteral("main"));
    setMinimumSize(980, 700);
    resize(1100, 760);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal);
    // Keeps either side from being dragged shut; the minimum sizes then hold.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    outer->addWidget(m_splitter);

    m_splitter->addWidget(buildSidebar());
    m_detailArea = new QStackedWidget;
    m_detailArea->setMinimumSize(340, 400);
    m_placeholder = buildPlaceholder();
    m_detailArea->addWidget(m_placeholder);
    m_splitter->addWidget(m_detailArea);
    // Extra width goes to the detail area, while the sidebar keeps the width the user gave it. The
    // initial 310 and 790 add up to the window's 1100.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({310, 790});

    WorkspaceStore& store = m_context.store;
    // The selection is repaired first, so the rows built afterwards highlight a workspace that
    // still exists.
    connect(&store, &WorkspaceStore::statesChanged, this, [this] {
        repairSelection();
        rebuildSidebarRows();
    });
    // Both the highlighted row and the detail page depend on the selection, so both follow it.
    connect(&store, &WorkspaceStore::selectedStateIDChanged, this, [this] {
        rebuildSidebarRows();
        showDetail();
    });
    connect(&store, &WorkspaceStore::automationEnabledChanged, this,
            [this] { m_automation->setChecked(m_context.store.automationEnabled()); });

    connect(&store.permissionMonitor(), &PermissionMonitor::changed, this, &MainWindow::permissionsChanged);
    // The signals only report later changes, so the initial state is filled in by hand.
    // m_lastAllGranted is the baseline against which permissionsChanged() detects a switch.
    rebuildPermissionRows();
    m_lastAllGranted = allPermissionsGranted();
    rebuildSidebarRows();
    showDetail();
}

// Besides returning the sidebar, this sets the members for the list, the row layout, the switches
// and the permission group, which the rest of the constructor and the signal handlers rely on.
QWidget* MainWindow::buildSidebar() {
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(sidebarMinimumWidth);
    sidebar->setMaximumWidth(sidebarMaximumWidth);
    // The palette's window colour is painted only when the background is filled automatically.
    sidebar->setAutoFillBackground(true);
    QPalette palette = sidebar->palette();
    palette.setColor(QPalette::Window, Theme::sidebarBackground());
    sidebar->setPalette(palette);

    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    // The list can take the keyboard by a click, and the event filter installed on it turns Delete
    // and Backspace into a deletion.
    m_list->setFocusPolicy(Qt::ClickFocus);
    m_list->installEventFilter(this);
    auto* sections = new QVBoxLayout(m_list);
    sections->setContentsMargins(10, 12, 10, 12);
    sections->setSpacing(14);
    sections->addWidget(buildPermissionsSection());
    sections->addWidget(buildSwitchesSection());

    auto* workspaces = new QVBoxLayout;
    workspaces->setSpacing(6);
    workspaces->addWidget(sectionHeader(QStringLiteral("WORKSPACES")));
    // A layout of its own for the workspace rows lets rebuildSidebarRows() clear them without
    // touching the section header above.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(2);
    workspaces->addLayout(m_rows);
    sections->addLayout(workspaces);
    sections->addStretch(1);
    scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false); // setWidget() turned it on; the sidebar colour shows through
    column->addWidget(scroll, 1);

    auto* bottom = new QWidget;
    auto* bar = new QHBoxLayout(bottom);
    bar->setContentsMargins(16, 16, 16, 16);
    auto* capture =
        new PlainButton(QStringLiteral("Capture Current"), Theme::font(11), Theme::tertiaryText());
    capture->setObjectName(QStringLiteral("captureCurrent"));
    // Only the store is told, with fixed starting values. The sidebar gets its row from
    // rebuildSidebarRows(), as for every other workspace.
    connect(capture, &QAbstractButton::clicked, this, [this] {
        m_context.store.captureState(QStringLiteral("New Setup"), QStringLiteral("rectangle.3.group"),
                                     QStringLiteral("#5B8CFF"), QString());
    });
    bar->addWidget(capture);
    bar->addStretch(1);
    column->addWidget(bottom);
    return sidebar;
}

QWidget* MainWindow::buildPermissionsSection() {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_permissionsHeader = new DisclosureHeader(QStringLiteral("PERMISSIONS"));
    m_permissionsHeader->setChecked(m_permissionsExpanded);
    // The clicked signal comes from the user and not from setChecked(), so
    // setPermissionsExpanded() can set the header without calling itself again.
    connect(m_permissionsHeader, &QAbstractButton::clicked, this,
            [this](bool checked) { setPermissionsExpanded(checked, true); });
    column->addWidget(m_permissionsHeader);
    m_permissionsBody = new QWidget;
    m_permissionRows = new QVBoxLayout(m_permissionsBody);
    m_permissionRows->setContentsMargins(2, 0, 2, 0);
    m_permissionRows->setSpacing(0);
    column->addWidget(m_permissionsBody);
    return section;
}

QWidget* MainWindow::buildSwitchesSection() {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(2, 0, 2, 0);
    column->setSpacing(8);
    // The visible text is a separate label, so the switch gets the same text as its accessible
    // name; assistive tools could not connect the two otherwise.
    auto addSwitchRow = [column](const QString& text, Switch* toggle) {
        auto* row = new QHBoxLayout;
        row->addWidget(makeLabel(text, Theme::font(13), Theme::primaryText()));
        row->addStretch(1);
        toggle->setAccessibleName(text);
        row->addWidget(toggle);
        column->addLayout(row);
    };
    m_launchAtLogin = new Switch;
    m_automation = new Switch;
    m_automation->setChecked(m_context.store.automationEnabled());
    addSwitchRow(QStringLiteral("Launch at Login"), m_launchAtLogin);
    addSwitchRow(QStringLiteral("Automation Triggers"), m_automation);
    // The login switch shows the view's own value, taken from the store when the window appears.
    connect(m_launchAtLogin, &QAbstractButton::toggled, this,
            [this](bool on) { m_context.store.setLaunchAtLogin(on); });
    // Listens to clicked, which setChecked() does not emit. A value mirrored from the store by the
    // automationEnabledChanged handler is therefore not written back to it.
    connect(m_automation, &QAbstractButton::clicked, this,
            [this](bool on) { m_context.store.setAutomationEnabled(on); });
    return section;
}

// Stays in the stack as long as the window lives; showDetail() returns to it whenever nothing is
// selected.
QWidget* MainWindow::buildPlaceholder() {
    auto* placeholder = new QWidget;
    auto* column = new QVBoxLayout(placeholder);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new SymbolView(QStringLiteral("sidebar.left"), 40, Theme::tertiaryText()), 0,
                      Qt::AlignHCenter);
    column->addWidget(
        makeLabel(QStringLiteral("Select a workspace"), Theme::font(13), Theme::secondaryText()), 0,
        Qt::AlignHCenter);
    column->addStretch(1);
    return placeholder;
}

// Throws all rows away and builds them anew from the store, in its order. The handlers capture the
// workspace's id and not a reference to the state, because the store's list can change while a row
// exists.
void MainWindow::rebuildSidebarRows() {
    clearLayout(m_rows);
    const std::optional<QUuid> selected = m_context.store.selectedStateID();
    for (const WorkspaceState& state : m_context.store.states()) {
        // With nothing selected the optional is empty and equals no id, so no row is highlighted.
        auto* row = new SidebarRow(state, selected == state.id);
        const QUuid id = state.id;
        connect(row, &SidebarRow::clicked, this, [this, id] {
            // Hands the keyboard to the list, so that Delete acts on the workspace just clicked.
            m_list->setFocus();
            m_context.store.setSelectedStateID(id);
        });
        connect(row, &SidebarRow::deleteRequested, this, [this, id] {
            const std::vector<WorkspaceState>& states = m_context.store.states();
            // The position is looked up at the time of the request, since it may have shifted. The
            // return after deleting matters: the list being walked has changed by then.
            for (size_t i = 0; i < states.size(); ++i) {
                if (states[i].id == id) {
                    deleteRows({static_cast<int>(i)});
                    return;
                }
            }
        });
        m_rows->addWidget(row);
    }
}

void MainWindow::showDetail() {
    const std::optional<QUuid> selected = m_context.store.selectedStateID();
    // The page for this workspace is already open. Keeping it means a repeated selection does not
    // rebuild it and lose the state of its widgets.
    if (m_detail && selected && m_detail->stateID() == *selected)
        return;
    if (m_detail) {
        // removeWidget() neither hides nor deletes the page, so both are done here. Deletion waits
        // for the event loop, in case a signal from the page itself led here. Clearing the pointer
        // keeps the next call from comparing against the old page.
        m_detailArea->removeWidget(m_detail);
        m_detail->hide();
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (!selected) {
        m_detailArea->setCurrentWidget(m_placeholder);
        return;
    }
    m_detail = new DetailView(*selected, m_context);
    m_detailArea->addWidget(m_detail);
    m_detailArea->setCurrentWidget(m_detail);
}

// Leaves a selection alone while its workspace exists. Otherwise the first workspace is selected,
// or none when the list is empty; a missing selection is therefore also filled as soon as there
// are workspaces.
void MainWindow::repairSelection() {
    WorkspaceStore& store = m_context.store;
    const std::vector<WorkspaceState>& states = store.states();
    const std::optional<QUuid> selected = store.selectedStateID();
    if (selected &&
        std::any_of(states.begin(), states.end(), [&](const auto& s) { return s.id == *selected; }))
        return;
    store.setSelectedStateID(states.empty() ? std::nullopt : std::optional<QUuid>(states.front().id));
}

void MainWindow::deleteRows(const std::vector<int>& positions) {
    WorkspaceStore& store = m_context.store;
    // Positions shift with every deletion: identify the workspaces before deleting any.
    std::vector<QUuid> ids;
    for (int position : positions) {
        // Positions outside the list are skipped.
        if (position >= 0 && static_cast<size_t>(position) < store.states().size())
            ids.push_back(store.states()[static_cast<size_t>(position)].id);
    }
    for (const QUuid& id : ids) {
        // Looked up again in every round, because each deletion changes the list. For positions 0
        // and 1 of A, B, C this removes A and B; deleting by position would remove A and then C.
        const std::vector<WorkspaceState>& states = store.states();
        const auto found =
            std::find_if(states.begin(), states.end(), [&](const auto& s) { return s.id == id; });
        if (found == states.end())
            continue;
        // A copy, because the iterator points into the store's own list, which the deletion
        // changes.
        const WorkspaceState doomed = *found;
        store.deleteState(doomed);
        // Still true only if the deleted workspace is the selected one. When the statesChanged
        // handler has already moved the selection, that choice is left alone.
        if (store.selectedStateID() == id) {
            const std::vector<WorkspaceState>& remaining = store.states();
            store.setSelectedStateID(remaining.empty() ? std::nullopt
                                                       : std::optional<QUuid>(remaining.front().id));
        }
    }
}

// Reads the rows from the layout, so there is no second list to keep in step with
// rebuildSidebarRows(). Entries that are not sidebar rows are passed over.
QList<SidebarRow*> MainWindow::sidebarRows() const {
    QList<SidebarRow*> rows;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto* row = qobject_cast<SidebarRow*>(m_rows->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

QList<PermissionStatusRow*> MainWindow::permissionRows() const {
    QList<PermissionStatusRow*> rows;
    for (int i = 0; i < m_permissionRows->count(); ++i) {
        if (auto* row = qobject_cast<PermissionStatusRow*>(m_permissionRows->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

bool MainWindow::isShowingPlaceholder() const {
    return m_detailArea->currentWidget() == m_placeholder;
}

void MainWindow::setPermissionsExpanded(bool expanded, bool animated) {
    m_permissionsExpanded = expanded;
    m_permissionsHeader->setChecked(expanded);
    // Nobody would see an animation in a hidden window, so the final state is set at once. The
    // height limit is lifted too, since an earlier animation may have left one.
    if (!animated || !isVisible()) {
        m_permissionsBody->setMaximumHeight(QWIDGETSIZE_MAX);
        m_permissionsBody->setVisible(expanded);
        return;
    }
    // The natural height of the rows is where opening ends and closing starts; animating to the
    // unlimited maximum would spend nearly all of the 200 ms beyond the visible range.
    const int full = m_permissionsBody->sizeHint().height();
    // Set before show(), so that an opening group does not flash at full height before the first
    // step.
    m_permissionsBody->setMaximumHeight(expanded ? 0 : full);
    m_permissionsBody->show();
    auto* animation = new QPropertyAnimation(m_permissionsBody, "maximumHeight", this);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(expanded ? 0 : full);
    animation->setEndValue(expanded ? full : 0);
    // Reads the member and not the value this call was given, so that after a quick second click
    // the body ends up as last requested. Lifting the limit lets the group grow when rows are
    // added later.
    connect(animation, &QAbstractAnimation::finished, this, [this] {
        m_permissionsBody->setMaximumHeight(QWIDGETSIZE_MAX);
        m_permissionsBody->setVisible(m_permissionsExpanded);
    });
    // The animation deletes itself when it ends, so no pointer to it is kept.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool MainWindow::allPermissionsGranted() const {
    const PermissionMonitor& monitor = m_context.store.permissionMonitor();
    return PermissionRows::allGranted(monitor.accessibilityTrusted(), PermissionRows::browsersOf(monitor));
}

void MainWindow::refreshPermissions() {
    m_context.store.permissionMonitor().refresh();
}

// Rebuilt from the monitor's current state on every change, so a row's status label and action
// never outlive the state they describe.
void MainWindow::rebuildPermissionRows() {
    clearLayout(m_permissionRows);
    PermissionMonitor* monitor = &m_context.store.permissionMonitor();
    for (const PermissionRows::Row& row :
         PermissionRows::rows(monitor->accessibilityTrusted(), PermissionRows::browsersOf(*monitor),
                              m_context.windowControlUnavailable, monitor->accessibilityProblem())) {
        // The row's action runs later, on a click. The guarded pointer turns null if the monitor
        // is destroyed first, and the row is captured by value because the list it comes from ends
        // with the loop.
        QPointer<PermissionMonitor> target(monitor);
        m_permissionRows->addWidget(new PermissionStatusRow(row.title, row.subtitle, row.isGranted,
                                                            row.statusLabel, row.actionTitle, [target, row] {
                                                                if (target)
                                                                    PermissionRows::perform(row, *target);
                                                            }));
    }
}

// The rows follow every change, but the group moves only when the overall answer flips. With two
// of three permissions granted, losing one of them leaves the group as the user set it; gaining
// the third closes it.
void MainWindow::permissionsChanged() {
    rebuildPermissionRows();
    const bool allGranted = allPermissionsGranted();
    if (allGranted != m_lastAllGranted) {
        // The group closes itself when the last permission arrives and opens when one is lost.
        m_lastAllGranted = allGranted;
        setPermissionsExpanded(!allGranted, true);
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. The set-up below is meant for showings by the application.
    if (event->spontaneous())
        return;
    WorkspaceStore& store = m_context.store;
    m_launchAtLogin->setChecked(store.launchAtLogin());
    // Asked for before the check below, so that anything updated at once is already counted; later
    // changes arrive through permissionsChanged().
    refreshPermissions();
    m_lastAllGranted = allPermissionsGranted();
    // Each showing starts with the group open if a permission is missing and closed otherwise,
    // whatever the user chose before.
    setPermissionsExpanded(!m_lastAllGranted);
    // Covers workspaces that were there from the start without a selection, for which no
    // statesChanged signal has called repairSelection().
    if (!store.selectedStateID() && !store.states().empty())
        store.setSelectedStateID(store.states().front().id);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The list's delete command: Delete or Backspace while the list has the keyboard.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        // The cast is valid because the event type has just been checked.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            const std::optional<QUuid> selected = m_context.store.selectedStateID();
            const std::vector<WorkspaceState>& states = m_context.store.states();
            // The selection is tested in the loop condition, so without one the loop does not run
            // and the key goes on to the default handling.
            for (size_t i = 0; selected && i < states.size(); ++i) {
                if (states[i].id == *selected) {
                    deleteRows({static_cast<int>(i)});
                    // Marks the key as handled and leaves the loop at once, as the list it walks
                    // has just been changed by the deletion.
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pellory
