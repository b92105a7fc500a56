/*
 * A checkable button that paints itself as small tracked text with a chevron at the far edge. The
 * checked state stands for "open": QAbstractButton toggles it on a click, and painting picks the
 * chevron from it.
 */
#include "app/ui/DisclosureHeader.h"

#include "app/ui/IconProvider.h"
#include "app/ui/Theme.h"

#include <QPainter>

namespace pellory {

namespace {

constexpr int leading = 2;
constexpr int chevronGap = 6;

int chevronSize() {
    return IconProvider::symbolSize(8);
}

} // namespace

DisclosureHeader::DisclosureHeader(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCheckable(true);
    setFont(Theme::font(10, Theme::Weight::semibold, 1.5));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QSize DisclosureHeader::sizeHint() const {
    const QFontMetrics metrics(font());
    // Room for the text, the gap and the chevron side by side; the height is the taller of the two
    // plus 8 px.
    return QSize(leading + metrics.horizontalAdvance(text()) + chevronGap + chevronSize(),
                 std::max(metrics.height(), chevronSize()) + 8);
}

void DisclosureHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = underMouse() ? Theme::secondaryText() : Theme::tertiaryText();
    painter.setFont(font());
    painter.setPen(color);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    // The rectangle is 2 px wider than the measured text, which leaves some slack against
    // clipping.
    painter.drawText(QRect(leading, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    // The chevron sits at the trailing edge, like a sidebar's disclosure control.
    const int size = chevronSize();
    // Ends 4 px from the right edge: in a 200 px wide header, a chevron of size 10 starts at 186.
    painter.drawPixmap(
        QPointF(width() - size - 4, (height() - size) / 2.0),
        IconProvider::pixmap(isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                             size, color, devicePixelRatioF()));
}

} // namespace pellory
