#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace pellory {

/**
 * The project's symbol images, by symbol name ("bolt.fill"). Every symbol is a monochrome SVG
 * resource drawn for this project and tinted on rendering. A name without a drawing (for example
 * an icon stored by another version) renders as the workspace default, "rectangle.3.group".
 */
class IconProvider {
public:
    static QString defaultName();
    /** Whether a drawing exists for `name`. */
    static bool contains(const QString& name);
    /** `name` when it has a drawing, defaultName() otherwise. */
    static QString resolvedName(const QString& name);
    /** The symbol drawn into a transparent `logicalSize` box, centred, in `color`. */
    static QPixmap pixmap(const QString& name, int logicalSize, const QColor& color,
                          qreal devicePixelRatio = 1.0);
    /** An icon for menus and the tray, in `color`. */
    static QIcon icon(const QString& name, const QColor& color);
    /** The box a symbol takes beside text of `fontPixelSize`. */
    static int symbolSize(int fontPixelSize);
};

} // namespace pellory
