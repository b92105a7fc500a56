#include "platform/kwin/KWinBackend.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace pellory {

namespace {

// Stand-ins until the KWin screen source and hotkey service join this backend.
class NoScreens : public ScreenSource {
public:
    std::vector<ScreenInfo> screens() override { return {}; }
    void setChangeHandler(std::function<void()>) override {}
};

class NoHotkeys : public HotkeyService {
public:
    bool installHandler(std::function<void(quint32)>) override { return false; }
    void removeHandler() override {}
    std::optional<HotkeyHandle> registerHotkey(int, quint32) override { return std::nullopt; }
    void unregisterHotkey(HotkeyHandle) override {}
};

} // namespace

KWinBackend::KWinBackend(AppIdentityResolver& identities) : m_windows(identities) {}

KWinBackend::~KWinBackend() = default;

bool KWinBackend::isKWinSession() {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.kde.KWin")).value();
}

QString KWinBackend::name() const {
    return QStringLiteral("KWin (Wayland)");
}

ScreenSource& KWinBackend::screens() {
    if (!m_screens)
        m_screens = std::make_unique<NoScreens>();
    return *m_screens;
}

HotkeyService& KWinBackend::hotkeys() {
    if (!m_hotkeys)
        m_hotkeys = std::make_unique<NoHotkeys>();
    return *m_hotkeys;
}

} // namespace pellory
