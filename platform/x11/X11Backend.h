#pragma once

#include "platform/AppIdentityResolver.h"
#include "platform/DesktopBackend.h"

#include <QByteArray>
#include <memory>

namespace pellory {

class X11HotkeyService;
class X11WindowServer;

/**
 * The X11 session with an EWMH window manager: windows on a private xcb
 * connection, screens from RandR and global hotkeys as key grabs, both on Qt's
 * xcb connection. Needs a QGuiApplication on the xcb platform for hotkeys and
 * for screens that follow changes; without one, window control works and the
 * screens are read from the server as Qt would see them.
 */
class X11Backend : public DesktopBackend {
public:
    /** `identities` must outlive the backend; `display` as for xcb_connect, empty means $DISPLAY. */
    explicit X11Backend(AppIdentityResolver& identities, QByteArray display = {});
    ~X11Backend() override;
    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    QString name() const override;
    WindowServer& windows() override;
    ScreenSource& screens() override;
    HotkeyService& hotkeys() override;
    OwnWindows& ownWindows() override;

private:
    class QtOwnWindows;

    std::unique_ptr<X11WindowServer> m_windows;
    std::unique_ptr<ScreenSource> m_screens;
    std::unique_ptr<X11HotkeyService> m_hotkeys;
    std::unique_ptr<QtOwnWindows> m_ownWindows;
};

} // namespace pellory
