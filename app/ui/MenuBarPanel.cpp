/*
 * Shows the tray panel and turns clicks and Ctrl+digit keys into capture and restore calls on the
 * workspace store. The list stays in the store: statesChanged rebuilds the cards, and card clicks
 * and keys both end in restoreAt(), which looks the workspace up again by its 1-based position.
 * Changes to the cards or the capture row end in fitHeight(), because the window has a fixed
 * height that must follow its content. An event filter on the whole application runs from
 * showEvent() to hideEvent() and catches the keys. Once placeThrough() has set a session, popUp()
 * also stores the position, and the window's first expose leads to placeWhenShown().
 */
#include "app/ui/MenuBarPanel.h"

#include "app/ui/Backdrop.h"
#include "app/ui/CameraButton.h"
#include "app/ui/PlainButton.h"
#include "app/ui/StateCard.h"
#include "app/ui/SymbolView.h"
#include "app/ui/Theme.h"
#include "app/ui/Widgets.h"
#include "model/WorkspaceName.h"
#include "platform/OwnWindows.h"
#include "store/WorkspaceStore.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace pellory {

namespace {

const char* const nameFieldStyle = R"(
QLineEdit { background-color: rgba(255,255,255,10); border: 1px solid rgba(255,255,255,20);
            border-radius: 10px; padding: 8px 8px; color: #ffffff;
            selection-background-color: #0a84ff; }
)";

// In milliseconds, shared by the height and the opacity animation so that both end together.
constexpr int slideDuration = 150;

} // namespace

// The body pages and the card layout must exist before rebuildCards() runs at the end, since it
// fills the layout, picks the page and measures the backdrop.
MenuBarPanel::MenuBarPanel(WorkspaceStore& store, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), m_store(store),
      m_backdrop(new Backdrop(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // placeWhenShown() passes this title to the session to name the window, so it does more than
    // label it.
    setWindowTitle(QStringLiteral("Pellory"));
    setFixedWidth(panelWidth);
    // Lets the panel itself take the focus in showEvent() while the name field is hidden.
    setFocusPolicy(Qt::StrongFocus);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_backdrop);

    auto* stack = new QVBoxLayout(m_backdrop);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(buildHeader());
    stack->addWidget(buildQuickCaptureRow());

    m_body = new QStackedWidget;
    m_emptyState = buildEmptyState();
    m_cardGrid = new QWidget;
    m_cardLayout = new QGridLayout(m_cardGrid);
    m_cardLayout->setContentsMargins(12, 12, 12, 12);
    m_cardLayout->setHorizontalSpacing(8);
    m_cardLayout->setVerticalSpacing(10);
    // Equal stretch and equal minimum widths give both columns the same share of the fixed panel
    // width, whatever the cards contain.
    m_cardLayout->setColumnStretch(0, 1);
    m_cardLayout->setColumnStretch(1, 1);
    m_cardLayout->setColumnMinimumWidth(0, 10);
    m_cardLayout->setColumnMinimumWidth(1, 10);
    m_body->addWidget(m_emptyState);
    m_body->addWidget(m_cardGrid);
    stack->addWidget(m_body);
    stack->addWidget(buildFooter());

    connect(&m_store, &WorkspaceStore::statesChanged, this, &MenuBarPanel::rebuildCards);
    rebuildCards();
}

// Matters when the panel is destroyed while shown; after a normal hide the filter is already gone
// and the call does nothing.
MenuBarPanel::~MenuBarPanel() {
    removeKeyMonitor();
}

QWidget* MenuBarPanel::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 14, 16, 10);
    row->addWidget(
        makeLabel(QStringLiteral("Pellory"), Theme::font(13, Theme::Weight::semibold), Theme::primaryText()));
    row->addStretch(1);
    auto* add = new PlainButton(QStringLiteral("plus"), 13, Theme::tertiaryText(), QSize(28, 28));
    add->setObjectName(QStringLiteral("addButton"));
    add->setToolTip(QStringLiteral("Capture"));
    // Toggles on the requested state, not on visibility: during a closing slide the row is still
    // visible although it already counts as closed.
    connect(add, &QAbstractButton::clicked, this, [this] { setShowingQuickCapture(!m_showingQuickCapture); });
    row->addWidget(add);
    return header;
}

QWidget* MenuBarPanel::buildQuickCaptureRow() {
    m_quickCaptureRow = new QWidget;
    auto* row = new QHBoxLayout(m_quickCaptureRow);
    row->setContentsMargins(16, 0, 16, 12);
    row->setSpacing(8);
    m_nameField = new QLineEdit;
    m_nameField->setMaxLength(static_cast<int>(maxWorkspaceNameLength));
    m_nameField->setPlaceholderText(QStringLiteral("Name this setup..."));
    m_nameField->setFont(Theme::font(12));
    m_nameField->setStyleSheet(QString::fromLatin1(nameFieldStyle));
    QPalette palette = m_nameField->palette();
    palette.setColor(QPalette::PlaceholderText, Theme::tertiaryText());
    m_nameField->setPalette(palette);
    m_nameField->setFixedHeight(36);
    m_captureButton = new CameraButton;
    row->addWidget(m_nameField, 1);
    row->addWidget(m_captureButton);
    // Return in the field does nothing: a capture is always a deliberate click.
    connect(m_nameField, &QLineEdit::textChanged, this, &MenuBarPanel::updateCaptureButton);
    connect(m_captureButton, &QAbstractButton::clicked, this, &MenuBarPanel::capture);
    // textChanged has not fired yet, so the button's first state is set by hand: disabled, as the
    // field starts empty.
    updateCaptureButton();
    // setShowingQuickCapture() casts the row's effect back to this type without a check, so no
    // other kind of effect may be set on the row.
    m_quickCaptureRow->setGraphicsEffect(new QGraphicsOpacityEffect(m_quickCaptureRow));
    m_quickCaptureRow->hide();
    return m_quickCaptureRow;
}

QWidget* MenuBarPanel::buildEmptyState() {
    auto* empty = new QWidget;
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(0, 32, 0, 32);
    column->setSpacing(10);
    column->addWidget(new SymbolView(QStringLiteral("rectangle.3.group"), 28, Theme::tertiaryText()), 0,
                      Qt::AlignHCenter);
    column->addWidget(makeLabel(QStringLiteral("No workspaces yet"), Theme::font(12, Theme::Weight::medium),
                                Theme::secondaryText()),
                      0, Qt::AlignHCenter);
    column->addWidget(makeLabel(QStringLiteral("Click + to capture"), Theme::font(11), Theme::tertiaryText()),
                      0, Qt::AlignHCenter);
    return empty;
}

QWidget* MenuBarPanel::buildFooter() {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(24);
    auto* settings = new PlainButton(QStringLiteral("Settings"), Theme::font(11), Theme::tertiaryText());
    auto* quit = new PlainButton(QStringLiteral("Quit"), Theme::font(11), Theme::tertiaryText());
    settings->setObjectName(QStringLiteral("settingsButton"));
    quit->setObjectName(QStringLiteral("quitButton"));
    connect(settings, &QAbstractButton::clicked, this, [this] {
        // Hiding first means hidden() goes out before settingsRequested(), so listeners see the
        // panel closed before the request arrives.
        hide();
        Q_EMIT settingsRequested();
    });
    connect(quit, &QAbstractButton::clicked, this, &MenuBarPanel::quitRequested);
    row->addWidget(settings);
    row->addStretch(1);
    row->addWidget(quit);
    return footer;
}

// Adds the position to Key_0, so 3 gives Key_3 and the text for Ctrl+3. This works only for a
// single digit.
QString MenuBarPanel::shortcutHint(int position) {
    const auto digit = static_cast<Qt::Key>(Qt::Key_0 + position);
    return QKeySequence(QKeyCombination(Qt::ControlModifier, digit)).toString(QKeySequence::NativeText);
}

// Layout order is the order of insertion in rebuildCards(), so index 0 is the card for position 1.
QList<StateCard*> MenuBarPanel::cards() const {
    QList<StateCard*> result;
    for (int i = 0; i < m_cardLayout->count(); ++i) {
        if (auto* card = qobject_cast<StateCard*>(m_cardLayout->itemAt(i)->widget()))
            result.append(card);
    }
    return result;
}

bool MenuBarPanel::isShowingEmptyState() const {
    return m_body->currentWidget() == m_emptyState;
}

void MenuBarPanel::rebuildCards() {
    // The old cards go first, otherwise new ones would land in cells that are still occupied.
    clearLayout(m_cardLayout);
    const std::vector<WorkspaceState>& states = m_store.states();
    const int shown = std::min(maximumCards, static_cast<int>(states.size()));
    for (int i = 0; i < shown; ++i) {
        const int position = i + 1;
        auto* card = new StateCard(states[static_cast<size_t>(i)], shortcutHint(position));
        // The click keeps the position, not the workspace. Since statesChanged rebuilds the cards,
        // a card and its position refer to the same list entry.
        connect(card, &QAbstractButton::clicked, this, [this, position] { restoreAt(position); });
        // Fills row by row in two columns: the fifth card has i = 4 and goes to row 2, column 0.
        m_cardLayout->addWidget(card, i / 2, i % 2);
    }
    m_body->setCurrentWidget(states.empty() ? m_emptyState : m_cardGrid);
    // A stacked widget is as tall as its tallest page; only the shown page counts here.
    m_emptyState->setSizePolicy(QSizePolicy::Preferred,
                                states.empty() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_cardGrid->setSizePolicy(QSizePolicy::Preferred,
                              states.empty() ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    fitHeight();
}

// Both callers pass 1-based positions, and a position past the end of the list is ignored.
// Position 1 reads index 0.
void MenuBarPanel::restoreAt(int position) {
    const std::vector<WorkspaceState>& states = m_store.states();
    if (position < 1 || position > maximumCards || static_cast<size_t>(position) > states.size())
        return;
    // Copy first: the restore may change the list this refers into.
    const WorkspaceState state = states[static_cast<size_t>(position - 1)];
    m_store.restore(state, RestoreBehavior::full);
}

QString MenuBarPanel::quickCaptureName() const {
    return m_nameField->text();
}

void MenuBarPanel::setQuickCaptureName(const QString& name) {
    m_nameField->setText(name);
}

// Only an empty field disables the button; a name of one space enables it, matching the test in
// capture().
void MenuBarPanel::updateCaptureButton() {
    m_captureButton->setEnabled(!m_nameField->text().isEmpty());
}

void MenuBarPanel::capture() {
    const QString name = m_nameField->text();
    if (name.isEmpty())
        return;
    // The name goes out exactly as typed, spaces included.
    m_store.captureState(name, QStringLiteral("rectangle.3.group"), QStringLiteral("#5B8CFF"), QString());
    // Clearing fires textChanged, which disables the capture button again for the next time.
    m_nameField->clear();
    setShowingQuickCapture(false);
}

// Switches at once when no animation is wanted or the panel is not visible, otherwise starts a
// slide. Asking for the current state does nothing, so it neither restarts a slide nor moves the
// focus.
void MenuBarPanel::setShowingQuickCapture(bool showing, bool animated) {
    if (m_showingQuickCapture == showing)
        return;
    // Set before any animation starts, so a toggle during the slide and the slide's own finish
    // handler both see the latest request.
    m_showingQuickCapture = showing;
    auto* effect = static_cast<QGraphicsOpacityEffect*>(m_quickCaptureRow->graphicsEffect());
    const int fullHeight = m_quickCaptureRow->sizeHint().height();
    if (!animated || !isVisible()) {
        // An earlier slide may have left its mark on the row: a closing one ends at opacity 0.0,
        // and without this reset the row would then be shown invisible.
        m_quickCaptureRow->setMaximumHeight(QWIDGETSIZE_MAX);
        effect->setOpacity(1.0);
        m_quickCaptureRow->setVisible(showing);
        if (showing)
            m_nameField->setFocus();
        fitHeight();
        return;
    }
    // Fade and slide down from under the header; the panel grows and shrinks with the row.
    m_quickCaptureRow->setMaximumHeight(showing ? 0 : fullHeight);
    // Shown only after the cap above is set, so an opening row starts at height 0 instead of
    // flashing at full size. A closing row is visible already.
    m_quickCaptureRow->show();
    auto* group = new QParallelAnimationGroup(this);
    auto* height = new QPropertyAnimation(m_quickCaptureRow, "maximumHeight", group);
    height->setDuration(slideDuration);
    height->setEasingCurve(QEasingCurve::OutCubic);
    height->setStartValue(showing ? 0 : fullHeight);
    height->setEndValue(showing ? fullHeight : 0);
    auto* fade = new QPropertyAnimation(effect, "opacity", group);
    fade->setDuration(slideDuration);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(showing ? 0.0 : 1.0);
    fade->setEndValue(showing ? 1.0 : 0.0);
    // The window height is fixed, so it has to be set again at each step or the panel would not
    // follow the row.
    connect(height, &QVariantAnimation::valueChanged, this, &MenuBarPanel::fitHeight);
    // Visibility follows the member, not the captured value, so a slide that ends after a newer
    // toggle does not bring back an outdated state. The field takes the focus only if this slide
    // was opening and the row is still wanted.
    connect(group, &QAbstractAnimation::finished, this, [this, showing] {
        // Lifts the cap so that the row's own layout decides its height again.
        m_quickCaptureRow->setMaximumHeight(QWIDGETSIZE_MAX);
        m_quickCaptureRow->setVisible(m_showingQuickCapture);
        if (m_showingQuickCapture && showing)
            m_nameField->setFocus();
        fitHeight();
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Activating the layout first applies pending changes, such as new cards or a new row cap, so the
// size hint read next is current.
void MenuBarPanel::fitHeight() {
    if (QLayout* stack = m_backdrop->layout())
        stack->activate();
    setFixedHeight(m_backdrop->sizeHint().height());
}

// Used by eventFilter() for each key press in the panel. With three workspaces, Ctrl+2 restores
// the second and returns true, while Ctrl+5 returns false and travels on to the focused widget.
bool MenuBarPanel::handleKey(const QKeyEvent& event) {
    if (!(event.modifiers() & Qt::ControlModifier))
        return false;
    // Only the digit counts; Alt, Shift or Meta held as well do not block it.
    const int key = event.key();
    if (key < Qt::Key_0 || key > Qt::Key_9)
        return false;
    const int position = key - Qt::Key_0;
    if (position < 1 || position > maximumCards || static_cast<size_t>(position) > m_store.states().size())
        return false;
    restoreAt(position);
    return true;
}

// Sees the events of the whole application while the panel is shown, so each branch must check
// that the event belongs to this panel.
bool MenuBarPanel::eventFilter(QObject* watched, QEvent* event) {
    // The session knows the window only once it has been drawn.
    if (event->type() == QEvent::Expose && m_pendingPlacement && watched == windowHandle() &&
        windowHandle()->isExposed())
        QTimer::singleShot(0, this, &MenuBarPanel::placeWhenShown);
    // Keys typed anywhere in the panel (the name field included) reach it here first, once.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        // Key events also pass through the native window object, which is not a widget. The cast
        // skips that delivery, so one press restores only once.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            if (event->type() == QEvent::ShortcutOverride) {
                // Claim the key so no application shortcut takes it before the key press.
                if ((key.modifiers() & Qt::ControlModifier) && key.key() >= Qt::Key_1 &&
                    key.key() <= Qt::Key_6 &&
                    static_cast<size_t>(key.key() - Qt::Key_0) <= m_store.states().size()) {
                    // Accepting only makes Qt deliver the key as a normal press; the restore
                    // happens when that press comes through here. The range tested must therefore
                    // match the one in handleKey().
                    event->accept();
                    return true;
                }
                return false;
            }
            if (handleKey(key))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Removing first keeps the filter and its flag in step if the panel is shown again without a hide
// in between.
void MenuBarPanel::installKeyMonitor() {
    removeKeyMonitor();
    qApp->installEventFilter(this);
    m_keyMonitorInstalled = true;
}

void MenuBarPanel::removeKeyMonitor() {
    if (!m_keyMonitorInstalled)
        return;
    qApp->removeEventFilter(this);
    m_keyMonitorInstalled = false;
}

void MenuBarPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    installKeyMonitor();
    // Take the keyboard once the window exists, so Ctrl+digit works without a click first.
    QTimer::singleShot(0, this, [this] {
        // The panel may have been hidden again before this timer fires.
        if (!isVisible())
            return;
        activateWindow();
        if (m_showingQuickCapture)
            m_nameField->setFocus();
        else
            setFocus();
    });
}

void MenuBarPanel::hideEvent(QHideEvent* event) {
    removeKeyMonitor();
    // Drops a position that was never used, so it cannot be applied to a later showing.
    m_pendingPlacement.reset();
    // The next showing must gain the keyboard afresh before losing it can close the panel.
    m_hadKeyboard = false;
    QWidget::hideEvent(event);
    // Sent last, when the filter and the per-showing state are already cleared.
    Q_EMIT hidden();
}

void MenuBarPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Without a compositor the translucent corners would show black: cut them off.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_backdrop->cornerRadius(), m_backdrop->cornerRadius());
    // The mask depends on the size, so it is built anew at each resize, including each step of the
    // capture row's slide.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

// Acts only when a session places the panel; as a popup, Qt closes it on a click outside. Being
// inactive before the first activation does not count as losing the keyboard, or the panel could
// close while still opening.
void MenuBarPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (!m_session || event->type() != QEvent::ActivationChange || !isVisible())
        return;
    if (isActiveWindow())
        m_hadKeyboard = true;
    else if (m_hadKeyboard && !QApplication::activePopupWidget())
        hide(); // a menu of the panel's own (the name field's) takes the keyboard only for a while
}

// Keeps a pointer without owning it, so the session must outlive its use here. The Tool flag
// replaces Popup, which is why changeEvent() has to do the closing.
void MenuBarPanel::placeThrough(OwnWindows& session) {
    m_session = &session;
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
}

// Several exposes may queue this more than once; the first run empties the pending position and
// the rest return at the check.
void MenuBarPanel::placeWhenShown() {
    if (!m_pendingPlacement || !isVisible())
        return;
    const QPoint at = *m_pendingPlacement;
    m_pendingPlacement.reset();
    m_session->placeOwnWindow(windowTitle(), at);
}

// Uses the current height, so popUp() calls fitHeight() first. Example: a 340 by 400 panel, an
// available area from (0, 30) to (1919, 1079) and an icon at (1700, 0) of 30 by 30. The icon's
// centre is x = 1714 and its bottom 29, which gives (1544, 35), and the limits below leave that
// unchanged.
QPoint MenuBarPanel::placement(const QRect& anchor) const {
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QSize size(width(), height());
    QPoint at;
    if (anchor.isValid()) {
        // Under the icon when the tray is at the top, above it at the bottom, beside it at a side.
        at = QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 6);
        if (at.y() + size.height() > available.bottom())
            at.setY(anchor.top() - 6 - size.height());
        // Reached, for instance, when the panel fits neither under nor above the icon: it then
        // goes to the right, or to the left if the right side is too narrow.
        if (at.y() < available.top()) {
            at.setY(anchor.top());
            at.setX(anchor.right() + 6);
            if (at.x() + size.width() > available.right())
                at.setX(anchor.left() - 6 - size.width());
        }
    } else {
        at = QPoint(available.right() - size.width() - 8, available.top() + 8);
    }
    // Keep clear of the screen edges.
    const QRect inside = available.adjusted(6, 6, -6, -6);
    // The inner max keeps the upper limit from dropping below the lower one, which std::clamp does
    // not allow. A panel wider than the screen is thus pinned to the left edge.
    at.setX(std::clamp(at.x(), inside.left(), std::max(inside.left(), inside.right() - size.width())));
    // The top limit is the available area itself, without the 6 px margin, so a panel close under
    // a top bar is not pushed down.
    at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), inside.bottom() - size.height())));
    return at;
}

void MenuBarPanel::popUp(const QRect& anchor) {
    fitHeight();
    const QPoint at = placement(anchor);
    move(at);
    // Must be set before show(), because eventFilter() acts on the expose only if a position is
    // already waiting.
    if (m_session)
        m_pendingPlacement = at;
    show();
    raise();
}

} // namespace pellory
