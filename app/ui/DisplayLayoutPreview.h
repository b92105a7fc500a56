#pragma once

#include "model/DisplayDescriptor.h"
#include "model/WindowSnapshot.h"

#include <QColor>
#include <QWidget>
#include <vector>

namespace pellory {

/**
 * A small map of one display layout: each display as a rounded outline in its place, each window
 * as a tinted rectangle on top, the frontmost drawn last. Displays are given in the stored
 * convention (lower-left origin, y up), window frames in window space.
 */
class DisplayLayoutPreview : public QWidget {
    Q_OBJECT
public:
    DisplayLayoutPreview(const QString& caption, const std::vector<DisplayDescriptor>& displays,
                         const std::vector<WindowSnapshot>& windows, const QColor& tint,
                         QWidget* parent = nullptr);

    /** Display rectangles in window space, as drawn (before scaling). */
    const std::vector<QRectF>& displayRects() const { return m_displayRects; }
    /** Window frames, as drawn (before scaling), in the order given. */
    const std::vector<QRectF>& windowRects() const { return m_windowRects; }

    QSize sizeHint() const override { return QSize(240, 132); }
    QSize minimumSizeHint() const override { return QSize(120, 100); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    std::vector<QRectF> m_displayRects;
    std::vector<QString> m_displayNames;
    std::vector<QRectF> m_windowRects;
    std::vector<QString> m_windowNames;
    std::vector<int> m_backToFront;
    QColor m_tint;
};

} // namespace pellory
