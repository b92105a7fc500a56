/*
 * Paints a symbol centred on a fixed-size rounded card and repaints when the symbol changes.
 */
#include "app/ui/IconTile.h"

#include "app/ui/IconProvider.h"
#include "app/ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace pellory {

IconTile::IconTile(QWidget* parent) : QWidget(parent) {
    setFixedSize(64, 64);
}

void IconTile::setSymbolName(const QString& name) {
    // Setting the same name again costs no repaint.
    if (m_symbol == name)
        return;
    m_symbol = name;
    update();
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(shape, Theme::card());
    painter.setPen(QPen(Theme::white(0.10), 1));
    painter.drawPath(shape);
    // 28 × 1.2 is 33.6, rounded to 34, so the symbol sits 15 from each edge of the 64 tile.
    const int size = IconProvider::symbolSize(28);
    const QString name = m_symbol.isEmpty() ? IconProvider::defaultName() : m_symbol;
    // The device pixel ratio makes the pixmap larger, not the symbol: at 2.0 it has 68 pixels a
    // side and still covers 34 logical units.
    painter.drawPixmap(QPointF((width() - size) / 2.0, (height() - size) / 2.0),
                       IconProvider::pixmap(name, size, Theme::primaryText(), devicePixelRatioF()));
}

} // namespace pellory
