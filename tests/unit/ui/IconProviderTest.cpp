/*
 * Checks that IconProvider has a usable drawing for the symbols listed here, replaces unknown
 * names with a default, and paints in the requested colour. The tests render into images and count
 * pixels, since a file that exists and parses can still draw nothing. A symbol newly used by a
 * screen belongs in the list of the first test.
 */
#include "app/ui/IconProvider.h"

#include <QImage>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

// Every symbol the screens and the workspace default name must have a drawing of its own.
TEST(IconProvider, EveryUsedSymbolIsDrawn) {
    for (const char* name :
         {"rectangle.3.group", "rectangle.3.group.bubble", "bolt.fill", "plus", "camera.fill", "link",
          "sidebar.left", "checkmark.circle.fill", "exclamationmark.circle.fill", "exclamationmark.triangle",
          "pause.circle", "display.2", "rectangle.slash", "rectangle.on.rectangle.angled", "moon.zzz",
          "chevron.right", "chevron.down"}) {
        const QString symbol = QString::fromLatin1(name);
        EXPECT_TRUE(IconProvider::contains(symbol)) << name;
        // The drawing must parse and paint: count covered pixels.
        QSvgRenderer renderer(QStringLiteral(":/pellory/icons/%1.svg").arg(symbol));
        EXPECT_TRUE(renderer.isValid()) << name;
        // 32 is the side length, so the image has 1024 pixels.
        const QImage image = IconProvider::pixmap(symbol, 32, Qt::white).toImage();
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                covered += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        }
        // Pixels at half opacity or less are not counted, so a faint edge alone cannot pass.
        EXPECT_GT(covered, 30) << name;
    }
}

TEST(IconProvider, UnknownOrUnsafeNamesFallBackToDefault) {
    EXPECT_EQ(IconProvider::resolvedName(QStringLiteral("briefcase.fill")),
              QStringLiteral("rectangle.3.group"));
    // Pasted into the resource path, this would lead to an existing drawing; a name with path
    // parts must still be refused.
    EXPECT_EQ(IconProvider::resolvedName(QStringLiteral("../icons/plus")),
              QStringLiteral("rectangle.3.group"));
    EXPECT_EQ(IconProvider::resolvedName(QString()), QStringLiteral("rectangle.3.group"));
}

TEST(IconProvider, RendersInRequestedColourOnly) {
    const QImage image = IconProvider::pixmap(QStringLiteral("bolt.fill"), 24, QColor(255, 0, 0)).toImage();
    ASSERT_EQ(image.size(), QSize(24, 24));
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only fully opaque pixels are compared, because smoothed edges are partly transparent
            // and their colour may be rounded.
            if (pixel.alpha() == 255) {
                ++painted;
                EXPECT_EQ(pixel.rgb(), QColor(255, 0, 0).rgb());
            }
        }
    }
    // Without a minimum, an empty image would pass the colour check above.
    EXPECT_GT(painted, 40);
    // The corner must stay transparent, which shows that the background is not filled.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

} // namespace
} // namespace pellory::test
