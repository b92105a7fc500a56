#pragma once

#include "platform/HotkeyService.h"

#include <memory>

namespace pellory {

/**
 * Control+Super+digit as passive key grabs on the root window, on Qt's own xcb
 * connection; a native event filter turns the presses into handler calls on the
 * main thread. Needs a QGuiApplication on the xcb platform; without one every
 * call fails. The destructor releases every grab and the filter.
 */
class X11HotkeyService : public HotkeyService {
public:
    X11HotkeyService();
    ~X11HotkeyService() override;
    X11HotkeyService(const X11HotkeyService&) = delete;
    X11HotkeyService& operator=(const X11HotkeyService&) = delete;

    /** The handler runs on the main thread, once per press (key repeat is ignored). */
    bool installHandler(std::function<void(quint32 id)> handler) override;
    void removeHandler() override;
    /** Fails (nullopt) when another client holds any variant of the combination. */
    std::optional<HotkeyHandle> registerHotkey(int digit, quint32 id) override;
    void unregisterHotkey(HotkeyHandle handle) override;

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace pellory
