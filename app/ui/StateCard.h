#pragma once

#include "model/WorkspaceState.h"

#include <QAbstractButton>
#include <optional>

class QVariantAnimation;

namespace pellory {

/**
 * One workspace in the panel's grid: its icon and keyboard hint (or its app count), its name,
 * and a line of counts. Clicking the card emits clicked(). Hover lightens the card and outlines
 * it in blue; pressing shrinks it slightly.
 */
class StateCard : public QAbstractButton {
    Q_OBJECT
public:
    StateCard(const WorkspaceState& state, std::optional<QString> shortcutHint, QWidget* parent = nullptr);

    const WorkspaceState& state() const { return m_state; }
    std::optional<QString> shortcutHint() const { return m_shortcutHint; }
    bool isHovering() const { return m_hovering; }

    /** The corner text: the hint when given, else the decimal app count. */
    QString cornerText() const;
    /** "<n> windows" (never singular). */
    QString windowsText() const;
    /** "<n> displays" when the saved layout has two or more displays. */
    std::optional<QString> displaysText() const;
    /** Whether the bolt for enabled automation rules is shown. */
    bool showsBolt() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void animateTo(QVariantAnimation* animation, double target);
    double hoverProgress() const;
    double scale() const;

    WorkspaceState m_state;
    std::optional<QString> m_shortcutHint;
    bool m_hovering = false;
    QVariantAnimation* m_hover;
    QVariantAnimation* m_press;
};

} // namespace pellory
