/*
 * Draws a frameless button in one of two modes, chosen by whether m_symbol is empty. The text
 * constructor leaves the symbol empty and is sized from its font; the symbol constructor stores a
 * pixmap size and a fixed frame. Both modes share the state-dependent colour worked out in
 * paintEvent().
 */
#include "app/ui/PlainButton.h"

#include "app/ui/IconProvider.h"

#include <QPainter>

namespace pellory {

PlainButton::PlainButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), m_color(color) {
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Repaints the button when the pointer enters or leaves, which the underMouse() test in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

PlainButton::PlainButton(const QString& symbol, int fontPixelSize, const QColor& color, QSize frame,
                         QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_symbolSize(IconProvider::symbolSize(fontPixelSize)),
      m_color(color), m_frame(frame) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QSize PlainButton::sizeHint() const {
    if (!m_symbol.isEmpty())
        return m_frame;
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()), metrics.height());
}

void PlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = m_color;
    // The cap keeps alpha in range: 0.5 becomes 0.9, while 0.6 would become 1.08 and is held at
    // 1.0. A press then scales the brightened value, so 0.9 drops to 0.63.
    if (underMouse() && isEnabled())
        color.setAlphaF(std::min(1.0f, color.alphaF() * 1.8f));
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.7f);
    if (!isEnabled())
        painter.setOpacity(0.5);
    if (!m_symbol.isEmpty()) {
        const QPointF at((width() - m_symbolSize) / 2.0, (height() - m_symbolSize) / 2.0);
        painter.drawPixmap(at, IconProvider::pixmap(m_symbol, m_symbolSize, color, devicePixelRatioF()));
        return;
    }
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace pellory
