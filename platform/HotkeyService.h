#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

namespace pellory {

using HotkeyHandle = quint64;

/** System-wide key grabs for Control+Super+digit. Main thread only. */
class HotkeyService {
public:
    virtual ~HotkeyService() = default;
    /** Installs the pressed-key handler (called with the hotkey id, on any thread); false on failure. */
    virtual bool installHandler(std::function<void(quint32 id)> handler) = 0;
    /** Removes the handler; pressed keys are then ignored. */
    virtual void removeHandler() = 0;
    /** Grabs Control+Super+digit (digit 0-9) reporting `id`; nullopt when the grab failed. */
    virtual std::optional<HotkeyHandle> registerHotkey(int digit, quint32 id) = 0;
    /** Releases one grab. */
    virtual void unregisterHotkey(HotkeyHandle handle) = 0;
};

/** For a process or a session that takes no keys: every grab fails. */
class NoHotkeys : public HotkeyService {
public:
    bool installHandler(std::function<void(quint32)>) override { return false; }
    void removeHandler() override {}
    std::optional<HotkeyHandle> registerHotkey(int, quint32) override { return std::nullopt; }
    void unregisterHotkey(HotkeyHandle) override {}
};

} // namespace pellory
