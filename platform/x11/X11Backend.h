#pragma once

#include "platform/AppIdentityResolver.h"
#include "platform/DesktopBackend.h"
#include "platform/x11/X11GuiParts.h"

#include <QByteArray>
#include <memory>

namespace pellory {

class X11WindowServer;

/**
 * The X11 session with an EWMH window manager: windows on a private xcb
 * connection; screens, hotkeys and the pointer from Qt's GUI when the process
 * runs one and hands over its parts. Without them window control works, the
 * screens are read from the server as Qt would see them (without following
 * changes) and no key is grabbed.
 */
class X11Backend : public DesktopBackend {
public:
    /** `identities` must outlive the backend; `display` as for xcb_connect, empty means $DISPLAY. */
    explicit X11Backend(AppIdentityResolver& identities, QByteArray display = {},
                        std::unique_ptr<X11GuiParts> gui = {});
    ~X11Backend() override;
    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    QString name() const override;
    WindowServer& windows() override;
    ScreenSource& screens() override;
    HotkeyService& hotkeys() override;
    OwnWindows& ownWindows() override;

private:
    class PointerOwnWindows;

    std::unique_ptr<X11GuiParts> m_gui;
    std::unique_ptr<X11WindowServer> m_windows;
    std::unique_ptr<ScreenSource> m_screens;
    std::unique_ptr<HotkeyService> m_hotkeys;
    std::unique_ptr<PointerOwnWindows> m_ownWindows;
};

} // namespace pellory
