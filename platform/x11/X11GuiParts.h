#pragma once

#include "platform/HotkeyService.h"
#include "platform/ScreenSource.h"

#include <QPoint>
#include <memory>
#include <optional>

namespace pellory {

/**
 * What the X11 backend takes from Qt's GUI in a process that runs one: screens
 * as Qt sees them, following every change; global hotkeys grabbed on Qt's
 * connection; the pointer. A process without Qt's GUI (a command) has none.
 */
class X11GuiParts {
public:
    virtual ~X11GuiParts() = default;
    virtual std::unique_ptr<ScreenSource> makeScreens() = 0;
    virtual std::unique_ptr<HotkeyService> makeHotkeys() = 0;
    virtual std::optional<QPoint> pointerPosition() = 0;
};

} // namespace pellory
