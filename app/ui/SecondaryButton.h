#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace pellory {

/**
 * The secondary button: small semibold text on a faint rounded rectangle, with hover, press,
 * disabled, destructive (red) and active states. Hover and press changes animate over 0.15 s.
 */
class SecondaryButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Colors {
        QColor label;
        QColor background;
        QColor border;
        bool operator==(const Colors&) const = default;
    };

    /** The colours of one state; disabled wins over everything, then destructive, active, hover. */
    static Colors colorsFor(bool enabled, bool hovered, bool destructive, bool active);

    explicit SecondaryButton(const QString& text, QWidget* parent = nullptr);

    bool isDestructive() const { return m_destructive; }
    void setDestructive(bool destructive);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    /** Last hover state seen while enabled; a disabled button keeps it but draws as disabled. */
    bool isHovered() const { return m_hovered; }

    /** The colours of the current state, once animations have settled. */
    Colors currentColors() const;
    /** Opacity once animations settle: 0.8 while pressed, 1.0 otherwise. */
    double targetOpacity() const { return isDown() ? 0.8 : 1.0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    bool m_destructive = false;
    bool m_active = false;
    bool m_hovered = false;
    QVariantAnimation* m_hover;   // 0 = not hovered .. 1 = hovered
    QVariantAnimation* m_opacity; // pressed opacity
};

} // namespace pellory
