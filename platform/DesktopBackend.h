#pragma once

#include "platform/HotkeyService.h"
#include "platform/OwnWindows.h"
#include "platform/ScreenSource.h"
#include "platform/WindowServer.h"

#include <QString>

namespace pellory {

/**
 * The services that differ between desktop sessions: reading and moving
 * windows, the connected screens, global hotkeys and placing Pellory's own
 * windows. One backend serves one
 * session (X11 with an EWMH window manager, KWin on Wayland); everything else
 * (launching, desktop entries, browsers, sleep) is shared by all Linux sessions.
 */
class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;
    /** A short name for messages, e.g. "X11" or "KWin (Wayland)". */
    virtual QString name() const = 0;
    virtual WindowServer& windows() = 0;
    /** The screens; main thread only. */
    virtual ScreenSource& screens() = 0;
    /** Global hotkeys, created on first use: commands that never grab keys never reach the service. */
    virtual HotkeyService& hotkeys() = 0;
    /** Pellory's own windows: the pointer and placing the panel. Main thread. */
    virtual OwnWindows& ownWindows() = 0;
};

} // namespace pellory
