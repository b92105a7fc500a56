#include "platform/gnome/GnomeBackend.h"

#include "platform/gnome/GnomeHotkeyService.h"

namespace pellory {

GnomeBackend::GnomeBackend(AppIdentityResolver& identities)
    : m_windows(m_channel, identities), m_ownWindows(m_channel) {}

GnomeBackend::~GnomeBackend() = default;

QString GnomeBackend::name() const {
    return QStringLiteral("GNOME Shell (Wayland)");
}

HotkeyService& GnomeBackend::hotkeys() {
    if (!m_hotkeys)
        m_hotkeys = std::make_unique<GnomeHotkeyService>(m_channel);
    return *m_hotkeys;
}

} // namespace pellory
