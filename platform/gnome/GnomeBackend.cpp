/*
 * Builds the GNOME backend around one Shell channel that the window server, Pellory's own windows
 * and the hotkey service share.
 */
#include "platform/gnome/GnomeBackend.h"

#include "platform/gnome/GnomeHotkeyService.h"

namespace pellory {

// The channel is declared before its users, so it is constructed before them and destroyed after
// them.
GnomeBackend::GnomeBackend(AppIdentityResolver& identities)
    : m_windows(m_channel, identities), m_ownWindows(m_channel) {}

GnomeBackend::~GnomeBackend() = default;

QString GnomeBackend::name() const {
    return QStringLiteral("GNOME Shell (Wayland)");
}

std::optional<QString> GnomeBackend::windowControlUnavailable(bool prompt) {
    const GnomeExtensionVerdict verdict = m_windows.extensionStatus(prompt);
    if (verdict.state == GnomeExtensionVerdict::State::ready)
        return std::nullopt;
    return verdict.reason;
}

HotkeyService& GnomeBackend::hotkeys() {
    if (!m_hotkeys)
        m_hotkeys = std::make_unique<GnomeHotkeyService>(m_channel);
    return *m_hotkeys;
}

} // namespace pellory
