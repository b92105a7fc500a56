#include "platform/x11/X11Backend.h"

#include "platform/x11/X11HotkeyService.h"
#include "platform/x11/X11ScreenSource.h"
#include "platform/x11/X11ServerScreenSource.h"
#include "platform/x11/X11WindowServer.h"

#include <QCursor>
#include <QGuiApplication>

namespace pellory {

namespace {

// qGuiApp is a mere cast of the application, whatever its kind.
bool guiApplicationRuns() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

/** On X11 Qt reads the pointer and moves its own windows where asked. */
class X11Backend::QtOwnWindows : public OwnWindows {
public:
    std::optional<QPoint> pointerPosition() override {
        if (!guiApplicationRuns())
            return std::nullopt;
        return QCursor::pos();
    }
    bool placeOwnWindow(const QString&, QPoint) override { return false; }
};

X11Backend::X11Backend(AppIdentityResolver& identities, QByteArray display)
    : m_windows(std::make_unique<X11WindowServer>(identities, display)), m_ownWindows(std::make_unique<QtOwnWindows>()) {
    if (guiApplicationRuns())
        m_screens = std::make_unique<X11ScreenSource>();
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
        m_hotkeys = std::make_unique<X11HotkeyService>();
    return *m_hotkeys;
}

OwnWindows& X11Backend::ownWindows() {
    return *m_ownWindows;
}

} // namespace pellory
