/*
 * Paints a fixed-size capture button by hand, reading its enabled and pressed states each time it
 * is drawn.
 */
#include "app/ui/CameraButton.h"

#include "app/ui/IconProvider.h"
#include "app/ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace pellory {

CameraButton::CameraButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicking the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("Capture"));
}

void CameraButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The factors multiply: 1.0 at rest, 0.8 while pressed, 0.5 while disabled.
    painter.setOpacity(drawnOpacity() * (isDown() ? 0.8 : 1.0));
    painter.fillRect(rect(), Theme::white(0.06));
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.setPen(QPen(Theme::white(0.08), 1));
    painter.drawPath(outline);
    const int size = IconProvider::symbolSize(12);
    // Centred with fractions kept: a symbol of 15 on a width of 36 starts at 10.5.
    painter.drawPixmap(
        QPointF((width() - size) / 2.0, (height() - size) / 2.0),
        IconProvider::pixmap(QStringLiteral("camera.fill"), size, Theme::primaryText(), devicePixelRatioF()));
}

} // namespace pellory
