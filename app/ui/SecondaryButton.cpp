/*
 * Paints a rounded text button whose look is computed from its flags and two running animations.
 * Hover and press events retarget m_hover and m_opacity, each animation step schedules a repaint,
 * and paintEvent() blends the idle and hovered palettes by the current hover value. Both palettes
 * come from colorsFor(), so the precedence of states is decided in one place. Flag setters repaint
 * at once, without a transition.
 */
#include "app/ui/SecondaryButton.h"

#include "app/ui/Theme.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace pellory {

namespace {

// Blends linearly per channel, alpha included: t = 0 gives a and t = 1 gives b. t is not clamped,
// so callers must keep it between 0 and 1.
QColor mix(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    QColor result;
    result.setRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                   lerp(a.alphaF(), b.alphaF()));
    return result;
}

double valueOf(const QVariantAnimation* animation, double fallback) {
    const QVariant value = animation->currentValue();
    return value.isValid() ? value.toDouble() : fallback;
}

void animate(QVariantAnimation* animation, double fallback, double to) {
    // Read the current value before the end points are replaced, because the animation derives its
    // value from them. Starting there avoids a jump when the direction reverses: a hover that has
    // reached 0.6 fades out from 0.6, not from 1.
    const double from = valueOf(animation, fallback);
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

QVariantAnimation* makeAnimation(QWidget* owner, double initial) {
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(150);
    // OutCubic does not overshoot, so a hover value stays within the 0 to 1 that mix() needs.
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // Equal end points leave the animation at rest on its initial value until animate() gives it a
    // target.
    animation->setStartValue(initial);
    animation->setEndValue(initial);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return animation;
}

} // namespace

SecondaryButton::Colors SecondaryButton::colorsFor(bool enabled, bool hovered, bool destructive,
                                                   bool active) {
    const QColor red = Theme::red();
    QColor label = !enabled      ? Theme::white(0.30)
                   : destructive ? Theme::withOpacity(red, 0.90)
                   : active      ? Theme::white(1.0)
                                 : Theme::white(0.85);
    // The first match wins, so the order of these tests is the precedence. An enabled button that
    // is destructive, active and hovered gets the red 0.15 background. An active one that is not
    // destructive gets the same colours with or without hover, so its hover fade is invisible.
    if (!enabled)
        return {label, Theme::white(0.02), Theme::white(0.04)};
    if (destructive && hovered)
        return {label, Theme::withOpacity(red, 0.15), Theme::withOpacity(red, 0.30)};
    if (destructive)
        return {label, Theme::withOpacity(red, 0.08), Theme::withOpacity(red, 0.15)};
    if (active)
        return {label, Theme::white(0.15), Theme::white(0.30)};
    if (hovered)
        return {label, Theme::white(0.08), Theme::white(0.15)};
    return {label, Theme::white(0.04), Theme::white(0.08)};
}

SecondaryButton::SecondaryButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_hover(makeAnimation(this, 0.0)), m_opacity(makeAnimation(this, 1.0)) {
    setText(text);
    setFont(Theme::font(11, Theme::Weight::semibold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // isDown() is already up to date when either signal fires, so the same call heads for 0.8 on a
    // press and 1.0 on a release.
    connect(this, &QAbstractButton::pressed, this, [this] { animate(m_opacity, 1.0, targetOpacity()); });
    connect(this, &QAbstractButton::released, this, [this] { animate(m_opacity, 1.0, targetOpacity()); });
}

void SecondaryButton::setDestructive(bool destructive) {
    if (m_destructive == destructive)
        return;
    m_destructive = destructive;
    update();
}

void SecondaryButton::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    update();
}

SecondaryButton::Colors SecondaryButton::currentColors() const {
    return colorsFor(isEnabled(), m_hovered, m_destructive, m_active);
}

QSize SecondaryButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // The text is drawn centred, so the extra size becomes 10 pixels of padding left and right and
    // 5 above and below.
    return QSize(metrics.horizontalAdvance(text()) + 20, metrics.height() + 10);
}

void SecondaryButton::setHovered(bool hovered) {
    // A disabled button ignores the pointer; its last hover state stays.
    if (!isEnabled() || m_hovered == hovered)
        return;
    m_hovered = hovered;
    // The fallback is the opposite of the target, so an animation without a valid value still runs
    // the full way.
    animate(m_hover, hovered ? 0.0 : 1.0, hovered ? 1.0 : 0.0);
}

void SecondaryButton::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void SecondaryButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void SecondaryButton::changeEvent(QEvent* event) {
    // The colours depend on isEnabled() at paint time, so a change of that state needs a repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void SecondaryButton::paintEvent(QPaintEvent*) {
    const bool enabled = isEnabled();
    const double hover = valueOf(m_hover, m_hovered ? 1.0 : 0.0);
    const Colors idle = colorsFor(enabled, false, m_destructive, m_active);
    const Colors hot = colorsFor(enabled, true, m_destructive, m_active);
    const Colors colors{mix(idle.label, hot.label, hover), mix(idle.background, hot.background, hover),
                        mix(idle.border, hot.border, hover)};

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(valueOf(m_opacity, 1.0));
    // The half-pixel inset centres the 1-pixel border inside the widget: at a width of 80 the
    // outline runs from 0.5 to 79.5 and its stroke covers 0 to 80.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    painter.fillPath(shape, colors.background);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(shape);
    painter.setPen(colors.label);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace pellory
