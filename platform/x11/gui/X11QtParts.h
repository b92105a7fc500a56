#pragma once

#include "platform/x11/X11GuiParts.h"

namespace pellory {

/** The X11 backend's parts on Qt's GUI. Needs a QGuiApplication on the xcb platform. */
class X11QtParts : public X11GuiParts {
public:
    std::unique_ptr<ScreenSource> makeScreens() override;
    std::unique_ptr<HotkeyService> makeHotkeys() override;
    std::optional<QPoint> pointerPosition() override;
};

} // namespace pellory
