/*
 * Draws an application's name in a capsule, followed by a link symbol when there are URLs. The
 * size hint and the paint event use the same paddings, spacing and symbol size, so a change to the
 * layout must be made in both or the content will no longer fit.
 */
#include "app/ui/AppTag.h"

#include "app/ui/IconProvider.h"
#include "app/ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace pellory {

namespace {

constexpr int paddingX = 10;
constexpr int paddingY = 5;
constexpr int spacing = 4;

int linkSize() {
    return IconProvider::symbolSize(9);
}

} // namespace

AppTag::AppTag(const QString& name, const QStringList& urls, QWidget* parent)
    : QWidget(parent), m_name(name), m_urls(urls) {
    // Set on the widget because sizeHint and paintEvent both measure the name with font().
    setFont(Theme::font(11, Theme::Weight::medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (showsLinkSymbol())
        setToolTip(m_urls.join(u'\n'));
}

QSize AppTag::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(m_name);
    int height = metrics.height();
    if (showsLinkSymbol()) {
        width += spacing + linkSize();
        height = std::max(height, linkSize());
    }
    // A name 60 wide with a symbol of 12 gives 60 + 4 + 12 + 20 = 96.
    return QSize(width + 2 * paddingX, height + 2 * paddingY);
}

void AppTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath capsule;
    // A radius of half the height turns both ends into half circles.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, Theme::controlBackground());

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(m_name);
    painter.setFont(font());
    painter.setPen(Theme::primaryText());
    painter.drawText(QRect(paddingX, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, m_name);
    if (showsLinkSymbol()) {
        const int size = linkSize();
        // Starts one spacing after the text, which leaves paddingX free on the right.
        const QPointF at(paddingX + textWidth + spacing, (height() - size) / 2.0);
        painter.drawPixmap(at, IconProvider::pixmap(QStringLiteral("link"), size, Theme::secondaryText(),
                                                    devicePixelRatioF()));
    }
}

} // namespace pellory
