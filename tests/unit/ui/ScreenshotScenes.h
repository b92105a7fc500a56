#pragma once

#include <QString>
#include <QStringList>

namespace pellory::test {

/** Names of the scenes runScreenshotScene() knows. */
QStringList screenshotSceneNames();

/**
 * Shows one scene of the interface over a stand-in wallpaper on the running display, waits for
 * it to be drawn, and writes what the screen shows around it to `outputPath` (PNG). Returns a
 * process exit status. Needs a QApplication.
 */
int runScreenshotScene(const QString& name, const QString& outputPath);

} // namespace pellory::test
