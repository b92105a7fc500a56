#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace pellory::test {

/** Runs Qt's event loop until `condition` holds or `timeout` passed; returns the condition's last value. */
bool spinUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
/** Runs Qt's event loop for `duration`. */
void spinFor(std::chrono::milliseconds duration);

/** Runs a program of the test's own choosing (xrandr, xdotool, xprop) with arguments; no shell. */
struct CommandResult {
    int exitCode = -1;
    QString output;
};
CommandResult runCommand(const QString& program, const QStringList& arguments);

/** Windows whose WM_CLASS matches `wmClass` (xdotool search), in the order xdotool lists them. */
QStringList windowsOfClass(const QString& wmClass);
/** The window's title (_NET_WM_NAME), empty if unreadable. */
QString windowTitle(const QString& window);
/** The active window as xdotool writes it, empty if none. */
QString activeWindow();
/** Whether the window manager marked the window _NET_WM_STATE_HIDDEN (minimised). */
bool isMinimised(const QString& window);

/** The built test client. */
QString testClientPath();

} // namespace pellory::test
