/*
 * Paints a rounded, nearly opaque dark surface with a thin light edge and repaints it when the
 * radius changes.
 */
#include "app/ui/Backdrop.h"

#include "app/ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace pellory {

Backdrop::Backdrop(QWidget* parent) : QWidget(parent) {
    // A background filled by Qt would cover the whole rectangle, including the corners outside the
    // rounded shape.
    setAttribute(Qt::WA_StyledBackground, false);
    setAutoFillBackground(false);
}

void Backdrop::setCornerRadius(double radius) {
    m_radius = radius;
    update();
}

void Backdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the 1-wide edge inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    painter.fillPath(shape, QColor(0x1c, 0x1c, 0x1f, 242));
    painter.setPen(QPen(Theme::white(0.12), 1));
    painter.drawPath(shape);
}

} // namespace pellory
