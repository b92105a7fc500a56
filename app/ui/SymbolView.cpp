/*
 * Paints one tinted pixmap from IconProvider in the middle of its widget; the symbol size is
 * settled at construction, so a new name or colour needs only a repaint, while a new frame width
 * needs a new layout pass.
 */
#include "app/ui/SymbolView.h"

#include "app/ui/IconProvider.h"

#include <QPainter>

namespace pellory {

SymbolView::SymbolView(const QString& name, int fontPixelSize, const QColor& color, QWidget* parent)
    : QWidget(parent), m_name(name), m_symbolSize(IconProvider::symbolSize(fontPixelSize)), m_color(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbolName(const QString& name) {
    if (m_name == name)
        return;
    m_name = name;
    update();
}

void SymbolView::setColor(const QColor& color) {
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void SymbolView::setFrameWidth(int width) {
    m_frameWidth = width;
    updateGeometry();
}

// A frame narrower than the symbol has no effect: 10 px around a 16 px symbol still gives 16.
QSize SymbolView::sizeHint() const {
    return QSize(std::max(m_frameWidth, m_symbolSize), m_symbolSize);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap pix = IconProvider::pixmap(m_name, m_symbolSize, m_color, devicePixelRatioF());
    const QPointF topLeft((width() - m_symbolSize) / 2.0, (height() - m_symbolSize) / 2.0);
    painter.drawPixmap(topLeft, pix);
}

} // namespace pellory
