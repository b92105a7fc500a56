#include "app/ui/IconProvider.h"

#include <QFile>
#include <QPainter>
#include <QHash>
#include <QSvgRenderer>
#include <cmath>

// The resources live in a static library, so their registration must be pulled in by hand.
static void initIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace pellory {

namespace {

QString resourcePath(const QString& name) {
    return QStringLiteral(":/pellory/icons/%1.svg").arg(name);
}

void ensureResources() {
    static const bool done = [] {
        initIconResources();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

QString IconProvider::defaultName() {
    return QStringLiteral("rectangle.3.group");
}

bool IconProvider::contains(const QString& name) {
    ensureResources();
    // Names come from saved files: refuse anything that could step outside the icon folder.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\'))
        return false;
    return QFile::exists(resourcePath(name));
}

QString IconProvider::resolvedName(const QString& name) {
    return contains(name) ? name : defaultName();
}

QPixmap IconProvider::pixmap(const QString& name, int logicalSize, const QColor& color,
                             qreal devicePixelRatio) {
    const QString resolved = resolvedName(name);
    const QString key = QStringLiteral("pellory-icon:%1:%2:%3:%4")
                            .arg(resolved)
                            .arg(logicalSize)
                            .arg(color.rgba(), 0, 16)
                            .arg(devicePixelRatio);
    // A cache of our own: QPixmapCache runs a timer that wakes the application
    // every ten to thirty seconds for as long as it holds anything. The icons a
    // session draws are few and small; they are kept.
    static QHash<QString, QPixmap> drawn;
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;

    const int pixels = std::max(1, static_cast<int>(std::lround(logicalSize * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QSvgRenderer renderer(resourcePath(resolved));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // Keep the drawing's coverage, replace its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    drawn.insert(key, result);
    return result;
}

QIcon IconProvider::icon(const QString& name, const QColor& color) {
    QIcon result;
    for (int size : {16, 22, 24, 32, 48, 64})
        result.addPixmap(pixmap(name, size, color));
    return result;
}

int IconProvider::symbolSize(int fontPixelSize) {
    return static_cast<int>(std::lround(fontPixelSize * 1.2));
}

} // namespace pellory
