#pragma once

#include "platform/HotkeyService.h"

#include <memory>

namespace pellory {

class GnomeShellChannel;
class HotkeyPressReceiver;

/**
 * Control+Super+digit through Pellory's GNOME Shell extension, which grabs the
 * keys in the shell (taking over GNOME's own binding of the same keys where it
 * has one, and giving it back when Pellory goes) and sends each press to
 * Pellory alone. Presses count only when the extension's current owner sent
 * them. A key asked for while the extension is off is taken when it starts.
 * The destructor releases every key.
 */
class GnomeHotkeyService : public HotkeyService {
public:
    /** `channel` must outlive the service. */
    explicit GnomeHotkeyService(GnomeShellChannel& channel);
    ~GnomeHotkeyService() override;
    GnomeHotkeyService(const GnomeHotkeyService&) = delete;
    GnomeHotkeyService& operator=(const GnomeHotkeyService&) = delete;

    /** The handler runs on the main thread; false when the bus is unreachable. */
    bool installHandler(std::function<void(quint32 id)> handler) override;
    void removeHandler() override;
    /** Fails (nullopt) when the running extension could not take the key. */
    std::optional<HotkeyHandle> registerHotkey(int digit, quint32 id) override;
    void unregisterHotkey(HotkeyHandle handle) override;

private:
    bool grab(int digit);
    void grabAgain();

    GnomeShellChannel& m_channel;
    std::unique_ptr<HotkeyPressReceiver> d;
};

} // namespace pellory
