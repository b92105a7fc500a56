/*
 * Draws a toggle whose track colour and knob position both follow one progress number, 0 for off
 * and 1 for on, held by m_knob. checkStateSet() hands over to animateKnob(), which aims the
 * animation at the present checked state. Each value change schedules a repaint, and paintEvent()
 * turns the number into colour and position.
 */
#include "app/ui/Switch.h"

#include "app/ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace pellory {

Switch::Switch(QWidget* parent) : QAbstractButton(parent), m_knob(new QVariantAnimation(this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_knob->setDuration(150);
    m_knob->setEasingCurve(QEasingCurve::OutCubic);
    m_knob->setStartValue(0.0);
    m_knob->setEndValue(0.0);
    connect(m_knob, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Switch::checkStateSet() {
    QAbstractButton::checkStateSet();
    animateKnob();
}

// The current value is read before the new end points are set, because setting them interpolates
// it afresh. A knob caught at 0.6 on its way to on therefore turns back from 0.6 instead of
// jumping.
void Switch::animateKnob() {
    const double target = isChecked() ? 1.0 : 0.0;
    const QVariant current = m_knob->currentValue();
    m_knob->stop();
    m_knob->setStartValue(current.isValid() ? current.toDouble() : 1.0 - target);
    m_knob->setEndValue(target);
    if (isVisible())
        m_knob->start();
    else
        m_knob->setCurrentTime(m_knob->duration()); // nothing to watch: settle at once
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QVariant value = m_knob->currentValue();
    const double t = value.isValid() ? value.toDouble() : (isChecked() ? 1.0 : 0.0);

    // Half a pixel of inset keeps the 1 px outline, which is centred on the path, inside the
    // widget.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(track, track.height() / 2, track.height() / 2);
    QColor off = Theme::white(0.16);
    QColor on = Theme::accent();
    QColor fill;
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * static_cast<float>(t),
                 off.greenF() + (on.greenF() - off.greenF()) * static_cast<float>(t),
                 off.blueF() + (on.blueF() - off.blueF()) * static_cast<float>(t),
                 off.alphaF() + (on.alphaF() - off.alphaF()) * static_cast<float>(t));
    painter.fillPath(shape, fill);
    painter.setPen(QPen(Theme::white(0.10), 1));
    painter.drawPath(shape);

    // At 34 x 20 the track is 33 x 19 and the knob 15 wide, so left runs from 2.5 to 16.5 and 2 px
    // stay free at either end.
    const double margin = 2;
    const double diameter = track.height() - 2 * margin;
    const double left = track.left() + margin + t * (track.width() - diameter - 2 * margin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(QRectF(left, track.top() + margin + 0.6, diameter, diameter));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(left, track.top() + margin, diameter, diameter));
}

} // namespace pellory
