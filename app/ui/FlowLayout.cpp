/*
 * Places children in lines that wrap at the available width. The line-breaking rule lives in
 * arrange(), which touches no layout state; height measurement, the size hint and the final
 * placement all feed it the same visible items and ideal sizes, so a measured height matches what
 * is placed at that width. The layout owns its items until takeAt() hands one over.
 */
#include "app/ui/FlowLayout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace pellory {

// Three children of 50 × 20 with spacing 6 in a width of 120 land at (0, 0), (56, 0) and (0, 26):
// the third would end at 162 and wraps. The height is 46.
FlowLayout::Arrangement FlowLayout::arrange(const std::vector<QSizeF>& sizes, double maxWidth,
                                            double spacing) {
    Arrangement result;
    result.positions.reserve(sizes.size());
    double x = 0;
    double y = 0;
    double lineHeight = 0;
    for (const QSizeF& size : sizes) {
        // The test on x keeps a child wider than the whole line at the start of its line, where it
        // overflows, instead of leaving an empty line above it.
        if (x > 0 && x + size.width() > maxWidth) {
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
        }
        result.positions.emplace_back(x, y);
        lineHeight = std::max(lineHeight, size.height());
        x += size.width() + spacing;
    }
    // The width is the one proposed, not the one used, so callers that need the used width must
    // measure it. No children give a height of 0.
    result.size = QSizeF(maxWidth, y + lineHeight);
    return result;
}

FlowLayout::FlowLayout(QWidget* parent, double spacing) : QLayout(parent), m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// Deleting a layout item does not delete the widget it stands for; the widget belongs to its
// parent.
FlowLayout::~FlowLayout() {
    for (QLayoutItem* item : m_items)
        delete item;
}

void FlowLayout::setFlowSpacing(double spacing) {
    m_spacing = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.push_back(item);
    invalidate();
}

int FlowLayout::count() const {
    return static_cast<int>(m_items.size());
}

// Qt walks a layout by index until it gets null, so an index out of range must return null.
QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? m_items[static_cast<size_t>(index)] : nullptr;
}

// Ownership passes to the caller; the item leaves m_items so that the destructor does not delete
// it too.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    invalidate();
    return item;
}

// Keeps the order of m_items. Sizes and positions derived from the result match it index by index.
std::vector<QLayoutItem*> FlowLayout::visibleItems() const {
    // Hidden children take no place in the flow, not even spacing.
    std::vector<QLayoutItem*> items;
    std::copy_if(m_items.begin(), m_items.end(), std::back_inserter(items),
                 [](const QLayoutItem* item) { return !item->isEmpty(); });
    return items;
}

std::vector<QSizeF> FlowLayout::idealSizes(const std::vector<QLayoutItem*>& items) {
    std::vector<QSizeF> sizes;
    sizes.reserve(items.size());
    for (const QLayoutItem* item : items)
        sizes.emplace_back(item->sizeHint());
    return sizes;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const double available = width - margins.left() - margins.right();
    const Arrangement arrangement = arrange(idealSizes(visibleItems()), available, m_spacing);
    // Rounded up so that a fractional height does not cut off the last line.
    return static_cast<int>(std::ceil(arrangement.size.height())) + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const {
    const std::vector<QSizeF> sizes = idealSizes(visibleItems());
    // Nothing exceeds an infinite width, so no line breaks. The arrangement then reports an
    // infinite width itself, hence the search for the rightmost edge.
    const Arrangement arrangement = arrange(sizes, unbounded, m_spacing);
    double width = 0;
    for (size_t i = 0; i < sizes.size(); ++i)
        width = std::max(width, arrangement.positions[i].x() + sizes[i].width());
    const QMargins margins = contentsMargins();
    return QSize(static_cast<int>(std::ceil(width)) + margins.left() + margins.right(),
                 static_cast<int>(std::ceil(arrangement.size.height())) + margins.top() + margins.bottom());
}

// The height is that of the tallest child, not of the wrapped lines, because that depends on the
// width and comes from heightForWidth().
QSize FlowLayout::minimumSize() const {
    QSize widest(0, 0);
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            widest = widest.expandedTo(item->sizeHint());
    }
    const QMargins margins = contentsMargins();
    return QSize(widest.width() + margins.left() + margins.right(),
                 widest.height() + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect content = rect.marginsRemoved(contentsMargins());
    const std::vector<QLayoutItem*> items = visibleItems();
    const std::vector<QSizeF> sizes = idealSizes(items);
    const Arrangement arrangement = arrange(sizes, content.width(), m_spacing);
    for (size_t i = 0; i < items.size(); ++i) {
        const QPointF& at = arrangement.positions[i];
        // Each position is rounded from its exact value, so fractional spacing builds up no error
        // along a line.
        const QPoint topLeft(content.x() + static_cast<int>(std::lround(at.x())),
                             content.y() + static_cast<int>(std::lround(at.y())));
        items[i]->setGeometry(QRect(topLeft, sizes[i].toSize()));
    }
}

} // namespace pellory
