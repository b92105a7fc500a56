#pragma once

#include "platform/AppIdentityResolver.h"
#include "platform/DesktopBackend.h"
#include "platform/gnome/GnomeOwnWindows.h"
#include "platform/gnome/GnomeScreenSource.h"
#include "platform/gnome/GnomeShellChannel.h"
#include "platform/gnome/GnomeWindowServer.h"

#include <memory>

namespace pellory {

/**
 * GNOME Shell on Wayland: windows, hotkeys and Pellory's own windows through
 * Pellory's Shell extension on the session bus, monitors through Mutter's
 * DisplayConfig. Needs a QCoreApplication (D-Bus); `identities` must outlive
 * the backend.
 */
class GnomeBackend : public DesktopBackend {
public:
    explicit GnomeBackend(AppIdentityResolver& identities);
    ~GnomeBackend() override;

    QString name() const override;
    WindowServer& windows() override { return m_windows; }
    ScreenSource& screens() override { return m_screens; }
    HotkeyService& hotkeys() override;
    OwnWindows& ownWindows() override { return m_ownWindows; }
    /** The extension's state in plain words while it does not serve Pellory. */
    std::optional<QString> windowControlUnavailable(bool prompt) override;

private:
    GnomeShellChannel m_channel;
    GnomeWindowServer m_windows;
    GnomeScreenSource m_screens;
    std::unique_ptr<HotkeyService> m_hotkeys;
    GnomeOwnWindows m_ownWindows;
};

} // namespace pellory
