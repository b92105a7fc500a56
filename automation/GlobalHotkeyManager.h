#pragma once

#include "platform/HotkeyService.h"
#include "platform/Scheduler.h"

#include <functional>
#include <iostream>
#include <ostream>
#include <vector>

namespace pellory {

/**
 * The six system-wide shortcuts Control+Super+1..6. A pressed shortcut calls
 * onTrigger with its number on the main thread. Failures are written as lines
 * to `diagnostics`. Main thread only; the destructor releases every grab.
 */
class GlobalHotkeyManager {
public:
    explicit GlobalHotkeyManager(HotkeyService& service, Scheduler& scheduler,
                                 std::ostream& diagnostics = std::cout);
    ~GlobalHotkeyManager();
    GlobalHotkeyManager(const GlobalHotkeyManager&) = delete;
    GlobalHotkeyManager& operator=(const GlobalHotkeyManager&) = delete;

    /** Called with the shortcut number (1-6). */
    std::function<void(int)> onTrigger;

    /**
     * Releases any earlier registration, installs the handler and grabs digits
     * 1-6. A failed install registers nothing; a failed grab skips that digit.
     */
    void registerHotkeys();
    /** Releases every grab and the handler. */
    void unregisterHotkeys();

    /** The grabs held now, in registration order. */
    const std::vector<HotkeyHandle>& hotKeyRefs() const { return m_hotKeyRefs; }
    bool isHandlerInstalled() const { return m_handlerInstalled; }

    static constexpr int shortcutCount = 6;

private:
    HotkeyService& m_service;
    Scheduler& m_scheduler;
    std::ostream& m_diagnostics;
    std::vector<HotkeyHandle> m_hotKeyRefs;
    bool m_handlerInstalled = false;
    Lifetime m_lifetime;
};

} // namespace pellory
