/*
 * Shows one workspace from the store as a fixed header above a column of boxes that is thrown away
 * and rebuilt when its data changes. Store signals and show events lead to refresh(), which looks
 * the record up by id, updates the header in place and rebuilds the boxes if the rest of the
 * record or the automation switch differs from what they were built from. Edits go the other way:
 * the name field and the trigger rows write to the store, and the view keeps no record of its own
 * to edit. The header must exist before the first refresh().
 */
#include "app/ui/DetailView.h"

#include "app/ui/AppTag.h"
#include "app/ui/AutomationTriggerRow.h"
#include "app/ui/CTAButton.h"
#include "app/ui/Chip.h"
#include "app/ui/ColorHex.h"
#include "app/ui/DarkGroupBox.h"
#include "app/ui/DisplayLayoutPreview.h"
#include "app/ui/DisplayLayoutRow.h"
#include "app/ui/FlowLayout.h"
#include "app/ui/IconTile.h"
#include "app/ui/SecondaryButton.h"
#include "app/ui/SymbolView.h"
#include "app/ui/Theme.h"
#include "app/ui/Widgets.h"
#include "displays/DisplayRemapper.h"
#include "displays/DisplaySignatureReader.h"
#include "model/WorkspaceName.h"
#include "platform/Clock.h"
#include "store/WorkspaceStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace pellory {

namespace {

const char* const nameFieldStyle = R"(
QLineEdit { background: transparent; border: none; color: #ffffff; padding: 0px;
            selection-background-color: #0a84ff; }
)";

// Cuts toward zero instead of rounding, so 1279.6 reads "1279".
QString truncated(double value) {
    return QString::number(static_cast<qlonglong>(std::trunc(value)));
}

/** A box's content with the 8 px inset every editor section uses. */
QWidget* padded(QLayout* layout) {
    auto* holder = new QWidget;
    // Replaces any margins the caller set on the layout; its spacing stays as the caller chose it.
    layout->setContentsMargins(8, 8, 8, 8);
    holder->setLayout(layout);
    return holder;
}

QWidget* horizontalRule() {
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    // A plain QWidget paints no background of its own, so without this the palette colour below
    // would not appear.
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, Theme::white(0.07));
    rule->setPalette(palette);
    return rule;
}

// Answers true for a click on Delete alone. Cancel is both the default and the escape button, so
// Return, Escape and closing the window all mean no. exec() runs its own event loop, so the store
// can change before this returns.
bool askToDelete(QWidget* parent) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Delete Workspace?"));
    box.setText(QStringLiteral("Delete Workspace?"));
    box.setInformativeText(QStringLiteral("This action cannot be undone."));
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = box.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == remove;
}

/** The record without the fields the header shows, to tell header-only edits apart. */
WorkspaceState withoutHeaderFields(WorkspaceState state) {
    state.name.clear();
    state.icon.clear();
    state.accentHex.clear();
    // The name edit stamps a new time with each change; left in, it would make every keystroke
    // look like a change to the sections.
    state.updatedAt = QDateTime();
    return state;
}

} // namespace

DetailView::DetailView(const QUuid& stateID, ViewContext context, QWidget* parent)
    : QWidget(parent), m_stateID(stateID), m_context(context), m_scroll(new QScrollArea(this)),
      m_content(new QWidget) {
    // A stand-alone callable, so setDeleteConfirmation() can replace the modal alert with an
    // answer that needs no user.
    m_confirmDelete = [this] { return askToDelete(this); };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    column->addWidget(buildHeader());
    column->addWidget(horizontalRule());
    // The boxes get a nested layout of their own so that rebuildSections() can empty it without
    // touching the header or the rule above it.
    m_sections = new QVBoxLayout;
    m_sections->setSpacing(20);
    m_sections->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_sections);
    column->addStretch(1);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget() turned it on

    WorkspaceStore& store = m_context.store;
    // Both signals may arrive for changes that do not concern this workspace; the comparison in
    // refresh() keeps those from rebuilding the boxes.
    connect(&store, &WorkspaceStore::statesChanged, this, &DetailView::refresh);
    connect(&store, &WorkspaceStore::automationEnabledChanged, this, &DetailView::refresh);
    connect(&store, &WorkspaceStore::lastDisplayChangeChanged, this, [this] {
        m_builtFrom.reset(); // the current layout changed: redraw even an unchanged record
        refresh();
    });
    // Fills the header and the boxes for the first time. It needs m_nameField, m_iconTile and
    // m_sections, so it stays last.
    refresh();
}

// Runs once, from the constructor. The field and the tile keep their identity across refreshes,
// which is what lets the user go on typing while the store reports changes.
QWidget* DetailView::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_iconTile = new IconTile;
    row->addWidget(m_iconTile);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_nameField = new QLineEdit;
    m_nameField->setMaxLength(static_cast<int>(maxWorkspaceNameLength));
    m_nameField->setPlaceholderText(QStringLiteral("Name"));
    m_nameField->setFont(Theme::font(20, Theme::Weight::bold));
    m_nameField->setStyleSheet(QString::fromLatin1(nameFieldStyle));
    m_nameField->setFrame(false);
    QPalette palette = m_nameField->palette();
    palette.setColor(QPalette::PlaceholderText, Theme::tertiaryText());
    m_nameField->setPalette(palette);
    // textChanged also fires for setText(), unlike textEdited, so syncFromState() raises m_syncing
    // to keep its own updates from being saved as edits.
    connect(m_nameField, &QLineEdit::textChanged, this, &DetailView::nameEdited);
    texts->addWidget(m_nameField);
    row->addLayout(texts, 1);

    auto* restore = new CTAButton(QStringLiteral("Restore"));
    restore->setObjectName(QStringLiteral("restoreButton"));
    // The record is looked up at the click, not captured here, so the restore uses what the store
    // holds at that moment and does nothing once the workspace is deleted.
    connect(restore, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<WorkspaceState> shown = state())
            m_context.store.restore(*shown, RestoreBehavior::full);
    });
    row->addWidget(restore);
    return header;
}

// A linear search that returns a copy, so the caller's record stays valid and unchanged while the
// store is being modified.
std::optional<WorkspaceState> DetailView::state() const {
    for (const WorkspaceState& candidate : m_context.store.states()) {
        if (candidate.id == m_stateID)
            return candidate;
    }
    return std::nullopt;
}

// Searches the displays saved with the workspace, not the connected ones, so a window keeps its
// display's name after that display is unplugged.
std::optional<QString> DetailView::displayName(const WindowSnapshot& window, const WorkspaceState& state) {
    if (!window.displayID)
        return std::nullopt;
    for (const DisplayDescriptor& display : state.displaySignature.displays) {
        if (display.id == *window.displayID)
            return display.name;
    }
    return std::nullopt;
}

// "com.example.Notes" has its last dot at index 11 and gives "Notes". Text without a dot is
// returned whole, and text ending in a dot gives an empty label.
QString DetailView::closedAppLabel(const QString& bundleIdentifier) {
    const qsizetype dot = bundleIdentifier.lastIndexOf(u'.');
    return dot < 0 ? bundleIdentifier : bundleIdentifier.mid(dot + 1);
}

void DetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The current displays are read again whenever the editor comes into view.
    m_builtFrom.reset();
    // With m_builtFrom empty, the early return in refresh() cannot be taken, so the display box is
    // built anew.
    refresh();
}

void DetailView::refresh() {
    const std::optional<WorkspaceState> shown = state();
    if (!shown) {
        // Deleted: the editor draws nothing.
        m_content->hide();
        // Forgetting the record means that a workspace which comes back under the same id gets
        // freshly built boxes.
        m_builtFrom.reset();
        return;
    }
    m_content->show();
    // The header is synced before the comparison, because a change to the name or icon alone
    // leaves the sections equal and returns early.
    syncFromState(*shown);
    const WorkspaceState sections = withoutHeaderFields(*shown);
    const bool automation = m_context.store.automationEnabled();
    // The automation switch is not part of the record, so it is compared separately; the trigger
    // box depends on it.
    if (m_builtFrom && *m_builtFrom == sections && m_builtWithAutomation == automation)
        return;
    m_builtFrom = sections;
    m_builtWithAutomation = automation;
    // Passes the full record rather than the blanked one, since displayLayoutBox() reads
    // accentHex.
    rebuildSections(*shown);
}

// Copies the header fields from the record into the members and widgets, touching a widget only
// where the value differs. After a keystroke m_name already equals the stored name, so the field
// is left alone.
void DetailView::syncFromState(const WorkspaceState& state) {
    m_syncing = true;
    if (m_name != state.name) {
        m_name = state.name;
        // setText() would move the cursor to the end, so it is skipped when the field already
        // shows this name.
        if (m_nameField->text() != m_name)
            m_nameField->setText(m_name);
    }
    if (m_icon != state.icon) {
        m_icon = state.icon;
        m_iconTile->setSymbolName(m_icon);
    }
    if (m_accentHex != state.accentHex)
        m_accentHex = state.accentHex;
    m_syncing = false;
}

void DetailView::nameEdited(const QString& text) {
    // Set before the store is called, so that a refresh() triggered by the save finds m_name up to
    // date and does not rewrite the field.
    m_name = text;
    if (m_syncing)
        return;
    const std::optional<WorkspaceState> shown = state();
    // Nothing is written for a deleted workspace or for text equal to the stored name, which also
    // leaves updatedAt as it was.
    if (!shown || shown->name == text)
        return;
    // Every change of the text is saved at once: there is no separate commit step.
    WorkspaceState edited = *shown;
    edited.name = m_name;
    edited.icon = m_icon;
    edited.accentHex = m_accentHex;
    edited.updatedAt = m_context.clock.now();
    // The replacement comes first so that save() writes the edited record.
    m_context.store.replaceState(edited);
    m_context.store.save();
}

// The box builders return widgets without a parent; addWidget() hands them to the view. The old
// boxes go first, or the new ones would be appended below them.
void DetailView::rebuildSections(const WorkspaceState& state) {
    clearLayout(m_sections);
    m_sections->addWidget(launchesBox(state));
    if (!state.closedBundleIdentifiers.isEmpty())
        m_sections->addWidget(closedAppsBox(state));
    m_sections->addWidget(windowsBox(state));
    m_sections->addWidget(displayLayoutBox(state));
    m_sections->addWidget(automationBox(state));
    m_sections->addWidget(dangerZoneBox());
}

QWidget* DetailView::launchesBox(const WorkspaceState& state) {
    auto* box = new DarkGroupBox(QStringLiteral("APPS TO LAUNCH (%1)").arg(state.launches.size()));
    if (state.launches.empty()) {
        auto* layout = new QVBoxLayout;
        layout->addWidget(
            makeLabel(QStringLiteral("No apps captured"), Theme::font(13), Theme::secondaryText()));
        box->contentLayout()->addWidget(padded(layout));
        return box;
    }
    auto* flow = new FlowLayout(nullptr, 8);
    for (const LaunchTarget& launch : state.launches)
        flow->addWidget(new AppTag(launch.appName, launch.urls));
    box->contentLayout()->addWidget(padded(flow));
    return box;
}

QWidget* DetailView::closedAppsBox(const WorkspaceState& state) {
    auto* box =
        new DarkGroupBox(QStringLiteral("APPS TO CLOSE (%1)").arg(state.closedBundleIdentifiers.size()));
    auto* flow = new FlowLayout(nullptr, 8);
    // Positional initialisation: the values must follow the field order of Chip::Style. The radius
    // of -1 asks for a capsule.
    const Chip::Style style{Theme::font(11),
                            Theme::primaryText(),
                            Theme::withOpacity(Theme::red(), 0.15),
                            Theme::withOpacity(Theme::red(), 0.20),
                            1.0,
                            -1,
                            10,
                            5};
    for (const QString& identifier : state.closedBundleIdentifiers) {
        auto* chip = new Chip(closedAppLabel(identifier), style);
        // The label drops the prefix, so "com.a.Mail" and "org.b.Mail" both read "Mail"; the
        // tooltip tells them apart.
        chip->setToolTip(identifier);
        flow->addWidget(chip);
    }
    box->contentLayout()->addWidget(padded(flow));
    return box;
}

// Lists at most maximumWindowRows windows in the record's order and sums up the rest in one line:
// 13 windows give ten rows and "+ 3 more". The title counts them all.
QWidget* DetailView::windowsBox(const WorkspaceState& state) {
    auto* box = new DarkGroupBox(QStringLiteral("WINDOW POSITIONS (%1)").arg(state.windows.size()));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    if (state.windows.empty()) {
        rows->addWidget(makeLabel(QStringLiteral("No window positions captured"), Theme::font(13),
                                  Theme::secondaryText()));
        box->contentLayout()->addWidget(padded(rows));
        return box;
    }
    const size_t shown = std::min(state.windows.size(), static_cast<size_t>(maximumWindowRows));
    for (size_t i = 0; i < shown; ++i) {
        const WindowSnapshot& window = state.windows[i];
        auto* row = new QWidget;
        // windowRowTexts() finds the rows by this name; "overflowLine" below serves overflowText()
        // in the same way.
        row->setObjectName(QStringLiteral("windowRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel* app = makeElidedLabel(window.appName, Theme::font(13), Theme::primaryText());
        app->setToolTip(window.title);
        line->addWidget(app);
        line->addStretch(1);
        // A window without a display id, or whose id is not among the saved displays, gets a row
        // with no display name.
        if (const std::optional<QString> display = displayName(window, state))
            line->addWidget(makeElidedLabel(*display, Theme::font(10), Theme::tertiaryText()));
        line->addWidget(makeLabel(truncated(window.frame.width) + u'×' + truncated(window.frame.height),
                                  Theme::monospaceFont(12), Theme::tertiaryText()));
        rows->addWidget(row);
    }
    // The sizes are unsigned, so the subtraction below must stay behind this test; with fewer
    // windows it would wrap to a huge number.
    if (state.windows.size() > static_cast<size_t>(maximumWindowRows)) {
        QLabel* more = makeLabel(
            QStringLiteral("+ %1 more").arg(state.windows.size() - static_cast<size_t>(maximumWindowRows)),
            Theme::captionFont(), Theme::tertiaryText());
        more->setObjectName(QStringLiteral("overflowLine"));
        more->setContentsMargins(0, 4, 0, 0);
        rows->addWidget(more);
    }
    box->contentLayout()->addWidget(padded(rows));
    return box;
}

QWidget* DetailView::displayLayoutBox(const WorkspaceState& state) {
    auto* box = new DarkGroupBox(QStringLiteral("DISPLAY LAYOUT"));
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    const DisplaySignature& saved = state.displaySignature;
    // Read at build time and not kept up to date, which is why a display change and a show event
    // both force a rebuild.
    const DisplaySignature current = DisplaySignatureReader::current(m_context.screens);
    // The saved row has nothing to be compared with and passes no match result; the current row
    // passes whether it matches the saved layout.
    column->addWidget(
        new DisplayLayoutRow(QStringLiteral("Saved"), saved.summary, saved.displays, std::nullopt));
    column->addWidget(new DisplayLayoutRow(QStringLiteral("Current"), current.summary, current.displays,
                                           saved.matchesLayout(current, 2.0)));

    // Where the windows were, and where a restore would put them on the displays connected now.
    const QColor tint = state.accentHex.isEmpty() ? Theme::accent() : colorFromHex(state.accentHex);
    auto* previews = new QHBoxLayout;
    previews->setSpacing(10);
    previews->addWidget(
        new DisplayLayoutPreview(QStringLiteral("Saved"), saved.displays, state.windows, tint));
    // Pairs the current displays with window positions remapped from the saved layout to the
    // current one. The record's own windows belong to the saved displays, as in the first preview.
    previews->addWidget(new DisplayLayoutPreview(QStringLiteral("Restored now"), current.displays,
                                                 DisplayRemapper::remapWindows(state.windows, saved, current),
                                                 tint));
    column->addLayout(previews);
    box->contentLayout()->addWidget(padded(column));
    return box;
}

QWidget* DetailView::automationBox(const WorkspaceState& state) {
    auto* box = new DarkGroupBox(QStringLiteral("AUTOMATION TRIGGERS"));
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    const bool globallyEnabled = m_context.store.automationEnabled();
    if (!globallyEnabled) {
        auto* notice = new QWidget;
        notice->setObjectName(QStringLiteral("pausedNotice"));
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new SymbolView(QStringLiteral("pause.circle"), 13, Theme::orange()));
        row->addWidget(makeLabel(QStringLiteral("Global automation is paused in Settings"), Theme::font(11),
                                 Theme::secondaryText()));
        row->addStretch(1);
        column->addWidget(notice);
    }
    // The handlers capture the id and the kind by value, not the record, which is a reference that
    // ends with this call. The store is captured by reference and has to outlive the view.
    const QUuid id = m_stateID;
    WorkspaceStore& store = m_context.store;
    for (AutomationTriggerKind kind : allAutomationTriggerKinds) {
        auto* row = new AutomationTriggerRow(kind, store.automationRule(state, kind), globallyEnabled);
        connect(row, &AutomationTriggerRow::toggled, this,
                [&store, id, kind](bool enabled) { store.setAutomationRule(id, kind, enabled); });
        connect(row, &AutomationTriggerRow::behaviorChosen, this,
                [&store, id, kind](RestoreBehavior behavior) {
                    store.setAutomationBehavior(id, kind, behavior);
                });
        column->addWidget(row);
    }
    box->contentLayout()->addWidget(padded(column));
    return box;
}

// The title is empty because a custom label with a symbol takes its place. The object name is
// therefore how groupTitles() recognises this box.
QWidget* DetailView::dangerZoneBox() {
    auto* box = new DarkGroupBox(QString());
    auto* label = new QWidget;
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(2, 0, 0, 0);
    labelRow->setSpacing(6);
    const QColor red = Theme::withOpacity(Theme::red(), 0.8);
    labelRow->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle"), 10, red));
    labelRow->addWidget(
        makeLabel(QStringLiteral("DANGER ZONE"), Theme::font(10, Theme::Weight::semibold, 1.5), red));
    box->setLabelWidget(label);
    box->setObjectName(QStringLiteral("dangerZone"));

    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(makeLabel(QStringLiteral("Delete Workspace"), Theme::font(13), Theme::primaryText()));
    texts->addWidget(
        makeLabel(QStringLiteral("This cannot be undone"), Theme::captionFont(), Theme::secondaryText()));
    row->addLayout(texts);
    row->addStretch(1);
    auto* remove = new SecondaryButton(QStringLiteral("Delete"));
    remove->setDestructive(true);
    connect(remove, &QAbstractButton::clicked, this, &DetailView::requestDelete);
    row->addWidget(remove);
    box->contentLayout()->addWidget(padded(row));
    return box;
}

void DetailView::requestDelete() {
    // An empty callback counts as a refusal, so clearing the confirmation disables deleting
    // instead of skipping the question.
    if (!m_confirmDelete || !m_confirmDelete())
        return;
    // The workspace may have gone while the alert was up.
    if (const std::optional<WorkspaceState> shown = state())
        m_context.store.deleteState(*shown);
}

QStringList DetailView::groupTitles() const {
    QStringList titles;
    for (const DarkGroupBox* box : m_content->findChildren<DarkGroupBox*>()) {
        if (box->objectName() == QStringLiteral("dangerZone"))
            titles.append(QStringLiteral("DANGER ZONE"));
        else
            titles.append(box->title());
    }
    return titles;
}

// Joins each row's label texts with "|": application, display name if known, then size. A row
// therefore has two or three parts.
QStringList DetailView::windowRowTexts() const {
    QStringList texts;
    for (const QWidget* row : m_content->findChildren<QWidget*>(QStringLiteral("windowRow"))) {
        QStringList parts;
        for (const QLabel* label : row->findChildren<QLabel*>())
            parts.append(label->text());
        texts.append(parts.join(u'|'));
    }
    return texts;
}

std::optional<QString> DetailView::overflowText() const {
    if (const auto* line = m_content->findChild<QLabel*>(QStringLiteral("overflowLine")))
        return line->text();
    return std::nullopt;
}

// Searches the widget tree regardless of visibility. After a deletion the content is hidden but
// not cleared, so this and the other readers can still return the last boxes built.
QList<DisplayLayoutRow*> DetailView::displayLayoutRows() const {
    return m_content->findChildren<DisplayLayoutRow*>();
}

QList<AutomationTriggerRow*> DetailView::triggerRows() const {
    return m_content->findChildren<AutomationTriggerRow*>();
}

// The notice is created just when automation is off, so its existence is the answer.
bool DetailView::isShowingPausedNotice() const {
    return m_content->findChild<QWidget*>(QStringLiteral("pausedNotice")) != nullptr;
}

} // namespace pellory
