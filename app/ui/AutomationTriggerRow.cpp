/*
 * Lays out one automation rule as a row: symbol, title above description, a behaviour menu while
 * the rule is on, and a switch. The constructor reads the rule and the global flag once and
 * nothing updates the row later, so a changed rule needs a new row. What the user does is not
 * applied here; it leaves through the toggled and behaviorChosen signals for the owner to act on.
 */
#include "app/ui/AutomationTriggerRow.h"

#include "app/ui/Switch.h"
#include "app/ui/SymbolView.h"
#include "app/ui/Theme.h"
#include "app/ui/Widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellory {

namespace {

// The behaviour badge doubles as the menu's button.
const char* const badgeStyle = R"(
QToolButton { color: rgba(255,255,255,140); background-color: rgba(255,255,255,13);
              border: 1px solid rgba(255,255,255,20); border-radius: 5px; padding: 4px 8px; }
QToolButton:hover:enabled { background-color: rgba(255,255,255,26); }
QToolButton:disabled { color: rgba(255,255,255,70); }
QToolButton::menu-indicator { image: none; width: 0px; }
)";

} // namespace

// The switch has no default, so a compiler can warn when a new kind is left out. The return after
// it serves values outside the enumeration.
QString AutomationTriggerRow::symbolName(AutomationTriggerKind kind) {
    switch (kind) {
    case AutomationTriggerKind::displayConnected:
        return QStringLiteral("display.2");
    case AutomationTriggerKind::displayDisconnected:
        return QStringLiteral("rectangle.slash");
    case AutomationTriggerKind::matchingDisplayLayout:
        return QStringLiteral("rectangle.on.rectangle.angled");
    case AutomationTriggerKind::wakeFromSleep:
        return QStringLiteral("moon.zzz");
    }
    return QStringLiteral("rectangle.3.group");
}

QString AutomationTriggerRow::description(AutomationTriggerKind kind) {
    switch (kind) {
    case AutomationTriggerKind::displayConnected:
        return QStringLiteral("Restore when an external display is plugged in");
    case AutomationTriggerKind::displayDisconnected:
        return QStringLiteral("Restore when a display is unplugged");
    case AutomationTriggerKind::matchingDisplayLayout:
        return QStringLiteral("Restore when the current monitors match this workspace");
    case AutomationTriggerKind::wakeFromSleep:
        return QStringLiteral("Restore after the Mac wakes from sleep");
    }
    return QString();
}

AutomationTriggerRow::AutomationTriggerRow(AutomationTriggerKind kind, const AutomationRule& rule,
                                           bool isGloballyEnabled, QWidget* parent)
    : QWidget(parent), m_kind(kind),
      m_symbol(new SymbolView(symbolName(kind), 14,
                              rule.isEnabled && isGloballyEnabled ? Theme::primaryText()
                                                                  : Theme::secondaryText())),
      m_switch(new Switch) {
    // Installed on this row, the layout makes the parentless widgets added below children of the
    // row, which then deletes them.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    m_symbol->setFrameWidth(22);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(makeLabel(title(kind), Theme::font(13, Theme::Weight::medium), Theme::primaryText()));
    QLabel* descriptionLabel = makeLabel(description(kind), Theme::font(11), Theme::secondaryText());
    descriptionLabel->setWordWrap(true);
    texts->addWidget(descriptionLabel);
    // The stretch of 1 gives the texts all spare width and pushes the menu and the switch to the
    // right edge.
    row->addLayout(texts, 1);

    // With the rule off no button is made and m_menu stays null, which callers of behaviorMenu()
    // must expect.
    if (rule.isEnabled) {
        m_menu = new QToolButton;
        m_menu->setText(shortTitle(rule.behavior));
        m_menu->setFont(Theme::font(10, Theme::Weight::semibold));
        m_menu->setStyleSheet(QString::fromLatin1(badgeStyle));
        m_menu->setPopupMode(QToolButton::InstantPopup);
        m_menu->setCursor(Qt::PointingHandCursor);
        // setMenu does not take ownership, so the button is made the menu's parent to have it
        // deleted along with it.
        auto* menu = new QMenu(m_menu);
        for (RestoreBehavior behavior : allRestoreBehaviors) {
            QAction* action = menu->addAction(rawValue(behavior));
            // The behaviour is captured by value because the loop variable is gone when the action
            // fires. Choosing an entry only emits the signal; the badge keeps the text it was
            // built with.
            connect(action, &QAction::triggered, this, [this, behavior] { Q_EMIT behaviorChosen(behavior); });
        }
        m_menu->setMenu(menu);
        m_menu->setEnabled(isGloballyEnabled);
        row->addWidget(m_menu, 0, Qt::AlignVCenter);
    }

    m_switch->setChecked(rule.isEnabled);
    m_switch->setEnabled(isGloballyEnabled);
    // The visible title is a separate label, so assistive tools get the switch's name from here.
    m_switch->setAccessibleName(title(kind));
    // clicked carries the new checked state and, unlike the button's own toggled signal, is not
    // emitted by setChecked, so setting the state from code is not taken for a user's choice.
    connect(m_switch, &QAbstractButton::clicked, this, &AutomationTriggerRow::toggled);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
}

QColor AutomationTriggerRow::symbolColor() const {
    return m_symbol->color();
}

} // namespace pellory
