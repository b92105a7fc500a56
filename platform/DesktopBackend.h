#pragma once

#include "platform/HotkeyService.h"
#include "platform/OwnWindows.h"
#include "platform/ScreenSource.h"
#include "platform/WindowServer.h"

#include <QString>
#include <optional>

namespace pellory {

/**
 * The services that differ between desktop sessions: reading and moving
 * windows, the connected screens, global hotkeys and placing Pellory's own
 * windows. One backend serves one
 * session (X11 with an EWMH window manager, KWin or GNOME Shell on Wayland); everything else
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
    /**
     * Why window control does not work in this session now, as a plain sentence
     * for the user (no final stop), or nullopt when it works or the session has
     * nothing to tell beyond isTrusted(). `prompt` lets the backend do what it
     * can to make it work, as WindowServer::isTrusted's does. Main thread.
     */
    virtual std::optional<QString> windowControlUnavailable(bool /*prompt*/) { return std::nullopt; }
};

} // namespace pellory
