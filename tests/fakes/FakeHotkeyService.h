#pragma once

#include "platform/HotkeyService.h"

#include <map>
#include <set>

namespace pellory::test {

/** Hotkey grabs in memory; press() plays a key press through the installed handler. */
class FakeHotkeyService : public HotkeyService {
public:
    bool failInstall = false;
    std::set<int> failingDigits; ///< digits whose grab fails (held by another client)

    bool installHandler(std::function<void(quint32)> handler) override {
        if (failInstall)
            return false;
        ++installCount;
        m_handler = std::move(handler);
        return true;
    }
    void removeHandler() override { m_handler = nullptr; }
    std::optional<HotkeyHandle> registerHotkey(int digit, quint32 id) override {
        if (failingDigits.count(digit))
            return std::nullopt;
        HotkeyHandle handle = m_next++;
        grabs[handle] = {digit, id};
        return handle;
    }
    void unregisterHotkey(HotkeyHandle handle) override { grabs.erase(handle); }

    bool hasHandler() const { return static_cast<bool>(m_handler); }
    /** Presses Control+Super+digit: calls the handler if that digit is grabbed. */
    void press(int digit) {
        for (const auto& [handle, grab] : grabs) {
            if (grab.first == digit && m_handler)
                m_handler(grab.second);
        }
    }

    std::map<HotkeyHandle, std::pair<int, quint32>> grabs; ///< handle -> (digit, id)
    int installCount = 0;

private:
    std::function<void(quint32)> m_handler;
    HotkeyHandle m_next = 1;
};

} // namespace pellory::test
