/*
 * Draws a small scaled map of displays with windows on top. The constructor copies what it needs
 * into parallel vectors, converts the displays to window space so that both kinds of rectangle
 * share one coordinate system, and works out a back-to-front order for the windows. Painting
 * derives a single scale and offset from the united display bounds and applies it to displays and
 * windows alike, so their relative positions hold at every widget size.
 */
#include "app/ui/DisplayLayoutPreview.h"

#include "app/ui/Theme.h"
#include "displays/DisplayRemapper.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <numeric>

namespace pellory {

DisplayLayoutPreview::DisplayLayoutPreview(const QString& caption,
                                           const std::vector<DisplayDescriptor>& displays,
                                           const std::vector<WindowSnapshot>& windows, const QColor& tint,
                                           QWidget* parent)
    : QWidget(parent), m_caption(caption), m_tint(tint) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only the displays need converting: window frames already arrive in window space. Rectangle
    // and name are pushed together, so one index addresses both vectors.
    for (const DisplayDescriptor& display : DisplayRemapper::inWindowSpace(displays)) {
        m_displayRects.push_back(DisplayRemapper::rect(display));
        m_displayNames.push_back(display.name);
    }
    for (const WindowSnapshot& window : windows) {
        m_windowRects.push_back(window.frame.toRect());
        m_windowNames.push_back(window.appName);
    }
    // order 0 is the frontmost window: paint it last.
    m_backToFront.resize(windows.size());
    // The vector holds indices into m_windowRects and m_windowNames, so those two keep the order
    // given by the caller while only the painting order is sorted.
    std::iota(m_backToFront.begin(), m_backToFront.end(), 0);
    // Descending order: windows with orders 0, 2, 1 give the indices 1, 2, 0. Windows of equal
    // order keep their input order, so the later one is painted on top.
    std::stable_sort(m_backToFront.begin(), m_backToFront.end(), [&windows](int a, int b) {
        return windows[static_cast<size_t>(a)].order > windows[static_cast<size_t>(b)].order;
    });
}

void DisplayLayoutPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath frame;
    // The half-pixel inset centres the one-pixel pen on pixel centres, which keeps the border
    // sharp and inside the widget.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(frame, Theme::white(0.02));
    painter.setPen(QPen(Theme::white(0.06), 1));
    painter.drawPath(frame);

    const QFont captionFont = Theme::font(9, Theme::Weight::semibold, 0.8);
    painter.setFont(captionFont);
    painter.setPen(Theme::tertiaryText());
    const int captionHeight = QFontMetrics(captionFont).height();
    painter.drawText(QRect(8, 5, width() - 16, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     m_caption.toUpper());

    QRectF bounds;
    for (const QRectF& display : m_displayRects)
        bounds = bounds.united(display);
    // Also true when the united bounds have no width or no height, so the divisions for the scale
    // below never see zero. The message is painted with the caption's pen, which is still set.
    if (bounds.isEmpty()) {
        painter.setFont(Theme::font(10));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No displays"));
        return;
    }
    // Room for the caption is taken off the top. At 240 × 132 with a caption 12 high, the area
    // starts at (10, 22) and measures 220 × 102.
    const QRectF area = QRectF(rect()).adjusted(10, 10 + captionHeight, -10, -8);
    // The smaller ratio fits both directions without distortion. For bounds of 3840 × 1080 in a
    // 220 × 102 area, the width decides: 220 / 3840 is about 0.057, against 0.094 for the height.
    const double scale = std::min(area.width() / bounds.width(), area.height() / bounds.height());
    // Centres the scaled bounds in the area. Subtracting the scaled origin brings displays with
    // negative coordinates, left of or above the main one, into view as well.
    const QPointF offset(area.x() + (area.width() - bounds.width() * scale) / 2 - bounds.x() * scale,
                         area.y() + (area.height() - bounds.height() * scale) / 2 - bounds.y() * scale);
    auto map = [&](const QRectF& r) {
        return QRectF(offset.x() + r.x() * scale, offset.y() + r.y() * scale, r.width() * scale,
                      r.height() * scale);
    };

    const QFont nameFont = Theme::font(8);
    painter.setFont(nameFont);
    for (size_t i = 0; i < m_displayRects.size(); ++i) {
        // One pixel off each side leaves a visible gap between displays that share an edge.
        const QRectF box = map(m_displayRects[i]).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(box, 3, 3);
        painter.fillPath(shape, Theme::white(0.05));
        painter.setPen(QPen(Theme::white(0.22), 1));
        painter.drawPath(shape);
        painter.setPen(Theme::tertiaryText());
        painter.drawText(box.adjusted(4, 2, -4, -2), Qt::AlignRight | Qt::AlignBottom,
                         QFontMetrics(nameFont).elidedText(m_displayNames[i], Qt::ElideRight,
                                                           static_cast<int>(box.width()) - 8));
    }

    painter.save();
    // A window may reach beyond the displays, whose bounds alone set the scale; the clip keeps it
    // off the caption and the frame.
    painter.setClipRect(area.adjusted(-2, -2, 2, 2));
    const QFontMetrics nameMetrics(nameFont);
    std::vector<QRectF> drawn; // in painting order, back to front
    for (int index : m_backToFront) {
        const QRectF box = map(m_windowRects[static_cast<size_t>(index)]);
        QPainterPath shape;
        shape.addRoundedRect(box, 2, 2);
        painter.fillPath(shape, Theme::withOpacity(m_tint, 0.28));
        painter.setPen(QPen(Theme::withOpacity(m_tint, 0.9), 1));
        painter.drawPath(shape);
        drawn.push_back(box);
    }
    // Name a window only where its corner is not under a window in front of it.
    painter.setPen(Theme::white(0.85));
    // Names get their own pass after all windows are filled, since a later translucent fill would
    // tint a name already drawn.
    for (size_t i = 0; i < drawn.size(); ++i) {
        const QRectF& box = drawn[i];
        const QRectF label(box.x() + 3, box.y() + 1, box.width() - 6, nameMetrics.height());
        if (box.width() <= 30 || box.height() <= 12)
            continue;
        // The entries after i were painted later and so lie in front. The whole label strip is
        // tested, not just the width of the text.
        const bool covered = std::any_of(drawn.begin() + static_cast<std::ptrdiff_t>(i) + 1, drawn.end(),
                                         [&label](const QRectF& front) { return front.intersects(label); });
        if (covered)
            continue;
        // Position i in the painting order leads back to the caller's index, under which the name
        // is stored.
        const int index = m_backToFront[i];
        painter.drawText(label, Qt::AlignLeft | Qt::AlignTop,
                         nameMetrics.elidedText(m_windowNames[static_cast<size_t>(index)], Qt::ElideRight,
                                                static_cast<int>(label.width())));
    }
    painter.restore();
}

} // namespace pellory
