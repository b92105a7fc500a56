/*
 * Draws a text button whose opacity eases between its resting and pressed values. Press and
 * release both restart the same animation towards targetOpacity(), each new value asks for a
 * repaint, and the paint event reads the opacity back from the animation.
 */
#include "app/ui/CTAButton.h"

#include "app/ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace pellory {

CTAButton::CTAButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_opacity(new QVariantAnimation(this)) {
    setText(text);
    setFont(Theme::font(14, Theme::Weight::bold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_opacity->setDuration(150);
    m_opacity->setEasingCurve(QEasingCurve::OutCubic);
    m_opacity->setStartValue(1.0);
    m_opacity->setEndValue(1.0);
    connect(m_opacity, &QVariantAnimation::valueChanged, this, [this] { update(); });
    auto animateTo = [this] {
        m_opacity->stop();
        // Starts from the value on screen, so a release at 0.92 eases from 0.92 to 1.0 instead of
        // first jumping to 0.85.
        m_opacity->setStartValue(m_opacity->currentValue().isValid() ? m_opacity->currentValue() : 1.0);
        m_opacity->setEndValue(targetOpacity());
        m_opacity->start();
    };
    connect(this, &QAbstractButton::pressed, this, animateTo);
    connect(this, &QAbstractButton::released, this, animateTo);
}

QSize CTAButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // Leaves 20 on the left and right of the text and 10 above and below.
    return QSize(metrics.horizontalAdvance(text()) + 40, metrics.height() + 20);
}

void CTAButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVariant opacity = m_opacity->currentValue();
    painter.setOpacity(opacity.isValid() ? opacity.toDouble() : 1.0);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, Qt::white);
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace pellory
