#include "platform/kwin/KWinBackend.h"

#include "platform/kwin/KWinHotkeyService.h"

namespace pellory {

KWinBackend::KWinBackend(AppIdentityResolver& identities)
    : m_windows(identities), m_screens(std::make_unique<KWinScreenSource>()) {
    // Window frames are measured from the primary output, as the screens' frames are; the first
    // read tells the window server where that is before any window is read.
    m_screens->setPrimaryOriginListener([this](QPoint origin) { m_windows.setLayoutOrigin(origin); });
    m_screens->screens();
}

KWinBackend::~KWinBackend() = default;

QString KWinBackend::name() const {
    return QStringLiteral("KWin (Wayland)");
}

ScreenSource& KWinBackend::screens() {
    return *m_screens;
}

HotkeyService& KWinBackend::hotkeys() {
    if (!m_hotkeys)
        m_hotkeys = std::make_unique<KWinHotkeyService>();
    return *m_hotkeys;
}

} // namespace pellory
