/*
 * Creates the Qt-based screen source and hotkey service, each call giving the caller a new object
 * to own.
 */
#include "platform/x11/gui/X11QtParts.h"

#include "platform/x11/gui/X11HotkeyService.h"
#include "platform/x11/gui/X11ScreenSource.h"

#include <QCursor>

namespace pellory {

std::unique_ptr<ScreenSource> X11QtParts::makeScreens() {
    return std::make_unique<X11ScreenSource>();
}

std::unique_ptr<HotkeyService> X11QtParts::makeHotkeys() {
    return std::make_unique<X11HotkeyService>();
}

// QCursor::pos() has no failure result, so this never returns nullopt.
std::optional<QPoint> X11QtParts::pointerPosition() {
    return QCursor::pos();
}

} // namespace pellory
