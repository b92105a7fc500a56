#pragma once

#include "model/AutomationRule.h"

#include <QWidget>

class QToolButton;

namespace pellory {

class Switch;
class SymbolView;

/**
 * One automation trigger of a workspace: its symbol, title and description, the behaviour menu
 * (only while the rule is on) and the on/off switch. With global automation off the switch and
 * the menu are disabled and the symbol dims.
 */
class AutomationTriggerRow : public QWidget {
    Q_OBJECT
public:
    AutomationTriggerRow(AutomationTriggerKind kind, const AutomationRule& rule, bool isGloballyEnabled,
                         QWidget* parent = nullptr);

    static QString symbolName(AutomationTriggerKind kind);
    static QString description(AutomationTriggerKind kind);

    AutomationTriggerKind kind() const { return m_kind; }
    Switch* toggle() const { return m_switch; }
    /** The behaviour menu button; null while the rule is off. */
    QToolButton* behaviorMenu() const { return m_menu; }
    QColor symbolColor() const;

Q_SIGNALS:
    void toggled(bool isEnabled);
    void behaviorChosen(pellory::RestoreBehavior behavior);

private:
    AutomationTriggerKind m_kind;
    SymbolView* m_symbol;
    QToolButton* m_menu = nullptr;
    Switch* m_switch;
};

} // namespace pellory
