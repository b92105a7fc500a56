#pragma once

#include "platform/AppIdentityResolver.h"
#include "platform/DesktopBackend.h"
#include "platform/kwin/KWinOwnWindows.h"
#include "platform/kwin/KWinScreenSource.h"
#include "platform/kwin/KWinWindowServer.h"

#include <memory>

namespace pellory {

/**
 * KDE Plasma on Wayland: windows (Pellory's own too) through KWin's scripting
 * service, outputs through its output-device protocol, hotkeys through
 * kglobalaccel. Needs a QCoreApplication (D-Bus); `identities` must outlive the
 * backend.
 */
class KWinBackend : public DesktopBackend {
public:
    explicit KWinBackend(AppIdentityResolver& identities);
    ~KWinBackend() override;

    QString name() const override;
    WindowServer& windows() override { return m_windows; }
    ScreenSource& screens() override;
    HotkeyService& hotkeys() override;
    OwnWindows& ownWindows() override { return m_ownWindows; }

private:
    KWinWindowServer m_windows;
    std::unique_ptr<KWinScreenSource> m_screens;
    std::unique_ptr<HotkeyService> m_hotkeys;
    KWinOwnWindows m_ownWindows;
};

} // namespace pellory
