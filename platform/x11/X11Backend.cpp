#include "platform/x11/X11Backend.h"

#include "platform/x11/X11ServerScreenSource.h"
#include "platform/x11/X11WindowServer.h"

namespace pellory {

/** On X11 Qt reads the pointer and moves its own windows where asked. */
class X11Backend::PointerOwnWindows : public OwnWindows {
public:
    explicit PointerOwnWindows(X11GuiParts* gui) : m_gui(gui) {}
    std::optional<QPoint> pointerPosition() override {
        return m_gui ? m_gui->pointerPosition() : std::nullopt;
    }
    bool placeOwnWindow(const QString&, QPoint) override { return false; }

private:
    X11GuiParts* m_gui;
};

X11Backend::X11Backend(AppIdentityResolver& identities, QByteArray display, std::unique_ptr<X11GuiParts> gui)
    : m_gui(std::move(gui)), m_windows(std::make_unique<X11WindowServer>(identities, display)),
      m_ownWindows(std::make_unique<PointerOwnWindows>(m_gui.get())) {
    if (m_gui)
        m_screens = m_gui->makeScreens();
    else
        m_screens = std::make_unique<X11ServerScreenSource>(std::move(display));
}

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
        m_hotkeys = m_gui ? m_gui->makeHotkeys() : std::make_unique<NoHotkeys>(); // no key without Qt's GUI
    return *m_hotkeys;
}

OwnWindows& X11Backend::ownWindows() {
    return *m_ownWindows;
}

} // namespace pellory
