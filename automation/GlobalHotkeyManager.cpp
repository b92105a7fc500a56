#include "automation/GlobalHotkeyManager.h"

#include <memory>

namespace pellory {

GlobalHotkeyManager::GlobalHotkeyManager(HotkeyService& service, Scheduler& scheduler,
                                         std::ostream& diagnostics)
    : m_service(service), m_scheduler(scheduler), m_diagnostics(diagnostics) {}

GlobalHotkeyManager::~GlobalHotkeyManager() {
    unregisterHotkeys();
}

void GlobalHotkeyManager::registerHotkeys() {
    unregisterHotkeys();

    // The service may call the handler on any thread: it touches nothing of
    // this object there and only hands the id to the main thread, where the
    // lifetime check and onTrigger run.
    Scheduler& scheduler = m_scheduler;
    std::weak_ptr<char> alive = m_lifetime.watch();
    const bool installed = m_service.installHandler([&scheduler, alive, this](quint32 id) {
        scheduler.runOnMain(Duration{0}, [alive, this, id] {
            if (alive.lock() && onTrigger)
                onTrigger(static_cast<int>(id));
        });
    });
    if (!installed) {
        m_diagnostics << "Failed to install global hotkey handler" << std::endl;
        return;
    }
    m_handlerInstalled = true;

    for (int number = 1; number <= shortcutCount; ++number) {
        const std::optional<HotkeyHandle> handle =
            m_service.registerHotkey(number, static_cast<quint32>(number));
        if (!handle) {
            m_diagnostics << "Failed to register global hotkey for " << number << std::endl;
            continue;
        }
        m_hotKeyRefs.push_back(*handle);
    }
}

void GlobalHotkeyManager::unregisterHotkeys() {
    for (HotkeyHandle handle : m_hotKeyRefs)
        m_service.unregisterHotkey(handle);
    m_hotKeyRefs.clear();
    if (m_handlerInstalled) {
        m_service.removeHandler();
        m_handlerInstalled = false;
    }
}

} // namespace pellory
