/*
 * Draws a centred text in a rounded box whose font, colours, padding and border come from a style
 * value.
 */
#include "app/ui/Chip.h"

#include <QPainter>
#include <QPainterPath>

namespace pellory {

Chip::Chip(const QString& text, const Style& style, QWidget* parent)
    : QWidget(parent), m_text(text), m_style(style) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Chip::setText(const QString& text) {
    if (m_text == text)
        return;
    m_text = text;
    // The size hint depends on the text, so the layout has to be told as well as the painting.
    updateGeometry();
    update();
}

void Chip::setStyle(const Style& style) {
    m_style = style;
    updateGeometry();
    update();
}

QSize Chip::sizeHint() const {
    const QFontMetrics metrics(m_style.font);
    return QSize(metrics.horizontalAdvance(m_text) + 2 * m_style.paddingX,
                 metrics.height() + 2 * m_style.paddingY);
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so a border 2 wide needs an inset of 1 to stay inside the
    // widget.
    const double inset = m_style.border.isValid() ? m_style.borderWidth / 2 : 0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // A negative radius asks for a capsule: a box 20 high gets a radius of 10.
    const double radius = m_style.radius < 0 ? box.height() / 2 : m_style.radius;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, m_style.fill);
    if (m_style.border.isValid()) {
        painter.setPen(QPen(m_style.border, m_style.borderWidth));
        painter.drawPath(shape);
    }
    painter.setPen(m_style.text);
    painter.setFont(m_style.font);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace pellory
