#pragma once

#include "platform/HotkeyService.h"

#include <QDBusConnection>
#include <QString>
#include <memory>

namespace pellory {

class KGlobalAccelReceiver;

/**
 * Control+Super+digit as global shortcuts of KWin's shortcut service
 * (org.kde.kglobalaccel on the session bus): one action per digit in the
 * component "pellory", so that they show in Plasma's shortcut settings under
 * the application's name. Presses arrive as D-Bus signals and count only when
 * the service's current owner sent them. The destructor unregisters every
 * action, so no stale shortcut keeps the keys from other applications.
 */
class KWinHotkeyService : public HotkeyService {
public:
    explicit KWinHotkeyService(QDBusConnection bus = QDBusConnection::sessionBus(),
                               QString component = QStringLiteral("pellory"));
    ~KWinHotkeyService() override;
    KWinHotkeyService(const KWinHotkeyService&) = delete;
    KWinHotkeyService& operator=(const KWinHotkeyService&) = delete;

    /** The handler runs on the main thread, once per press; false when the bus is unreachable. */
    bool installHandler(std::function<void(quint32 id)> handler) override;
    void removeHandler() override;
    /**
     * Fails (nullopt) when the service is unreachable or another component holds the same keys:
     * the service then hands back other keys than the ones asked for.
     */
    std::optional<HotkeyHandle> registerHotkey(int digit, quint32 id) override;
    void unregisterHotkey(HotkeyHandle handle) override;

private:
    std::unique_ptr<KGlobalAccelReceiver> d;
};

} // namespace pellory
