#pragma once

#include "platform/ScreenSource.h"
#include "platform/WindowServer.h"
#include "tests/fakes/FakeScreenSource.h"
#include "tests/fakes/FakeWindowServer.h"

namespace pellory::test {

/** A 1920x1080 screen at `x` (display convention: the primary one at the origin). */
inline ScreenInfo screenAt(quint32 id, const QString& name, double x, double width = 1920,
                           double height = 1080) {
    return ScreenInfo{id, name, QRectF(x, 0, width, height), 1.0};
}

/**
 * Two regular apps with one ordinary window each on one screen: "Safari"
 * (pid 100, window 11) in front of "Terminal" (pid 200, window 21).
 */
inline void showTwoAppDesktop(FakeWindowServer& windows, FakeScreenSource& screens) {
    screens.screenList = {screenAt(1, QStringLiteral("Built-in"), 0)};
    windows.apps = {
        {100, QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"), true},
        {200, QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal"), true},
    };
    windows.windowList = {
        {11, 100, QRectF(0, 0, 800, 600), QStringLiteral("Start Page"), 0},
        {21, 200, QRectF(100, 100, 600, 400), QStringLiteral("Shell"), 0},
    };
    windows.showWindows(100, {11});
    windows.showWindows(200, {21});
}

} // namespace pellory::test
