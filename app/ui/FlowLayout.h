#pragma once

#include <QLayout>
#include <QPointF>
#include <QSizeF>
#include <limits>
#include <vector>

namespace pellory {

/**
 * A wrapping layout: children at their ideal size, left to right, starting a new line when the
 * next child would pass the available width (never before the first child of a line). `spacing`
 * separates children on a line and lines from each other. Nothing is cached: every measurement
 * and every placement runs the arrangement again.
 */
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    struct Arrangement {
        std::vector<QPointF> positions; // top-left corner of each child, relative to the content origin
        QSizeF size;                    // (maxWidth, height); width is infinite for an unbounded proposal
    };

    /** The arrangement of children of `sizes` within `maxWidth` (infinity: no proposed width). */
    static Arrangement arrange(const std::vector<QSizeF>& sizes, double maxWidth, double spacing);
    static constexpr double unbounded = std::numeric_limits<double>::infinity();

    explicit FlowLayout(QWidget* parent = nullptr, double spacing = 8);
    ~FlowLayout() override;

    double flowSpacing() const { return m_spacing; }
    void setFlowSpacing(double spacing);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    /** All children on one line. */
    QSize sizeHint() const override;
    /** The widest child (each child alone on its line fits). */
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QLayoutItem*> visibleItems() const;
    static std::vector<QSizeF> idealSizes(const std::vector<QLayoutItem*>& items);

    std::vector<QLayoutItem*> m_items;
    double m_spacing;
};

} // namespace pellory
