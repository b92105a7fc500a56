#include "platform/x11/X11Backend.h"

#include "platform/x11/X11HotkeyService.h"
#include "platform/x11/X11ScreenSource.h"
#include "platform/x11/X11WindowServer.h"

namespace pellory {

X11Backend::X11Backend(AppIdentityResolver& identities, QByteArray display)
    : m_windows(std::make_unique<X11WindowServer>(identities, std::move(display))),
      m_screens(std::make_unique<X11ScreenSource>()) {}

X11Backend::~X11Backend() = default;

QString X11Backend::name() const {
    return QStringLiteral("X11");
}

WindowServer& X11Backend::windows() {
    return *m_windows;
}

ScreenSource& X11Backend::screens() {
    return *m_screens;
}

HotkeyService& X11Backend::hotkeys() {
    // Grabbing keys selects keymap events on Qt's connection; a command that
    // never registers a hotkey has no business doing that.
    if (!m_hotkeys)
        m_hotkeys = std::make_unique<X11HotkeyService>();
    return *m_hotkeys;
}

} // namespace pellory
