#include "platform/gnome/GnomeHotkeyService.h"

#include "platform/gnome/GnomeShellChannel.h"
#include "platform/gnome/GnomeShellNames.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QLoggingCategory>
#include <QObject>
#include <map>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(lcHotkeys, "pellory.hotkeys")

struct Registration {
    int digit = 0;
    quint32 id = 0;
};

} // namespace

// Receives the extension's signal; QDBusContext tells who sent it.
class HotkeyPressReceiver : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    explicit HotkeyPressReceiver(QDBusConnection connection) : bus(std::move(connection)) {}

    QDBusConnection bus;
    std::function<void(quint32)> handler;
    std::map<HotkeyHandle, Registration> registrations;
    HotkeyHandle nextHandle = 1;
    bool listening = false;

    bool listen() {
        if (!listening)
            listening = bus.connect(GnomeShellNames::service(), GnomeShellNames::servicePath(),
                                    GnomeShellNames::serviceInterface(), QStringLiteral("HotkeyPressed"), this,
                                    SLOT(onPressed(uint)));
        return listening;
    }

    bool digitStillUsed(int digit) const {
        for (const auto& [handle, registration] : registrations) {
            if (registration.digit == digit)
                return true;
        }
        return false;
    }

public Q_SLOTS:
    void onPressed(uint digit) {
        if (!handler)
            return;
        // Anyone on the bus may send a signal with this path and interface.
        const QString owner =
            bus.interface() ? bus.interface()->serviceOwner(GnomeShellNames::service()).value() : QString();
        if (owner.isEmpty() || message().service() != owner) {
            qCWarning(lcHotkeys) << "Ignored a hotkey press from" << message().service() << "which does not own"
                                 << GnomeShellNames::service();
            return;
        }
        for (const auto& [handle, registration] : registrations) {
            if (registration.digit == int(digit)) {
                auto copy = handler;
                copy(registration.id);
                return;
            }
        }
    }
};

GnomeHotkeyService::GnomeHotkeyService(GnomeShellChannel& channel)
    : m_channel(channel), d(std::make_unique<HotkeyPressReceiver>(channel.bus())) {}

GnomeHotkeyService::~GnomeHotkeyService() {
    removeHandler();
    std::map<int, bool> released;
    for (const auto& [handle, registration] : d->registrations) {
        if (!released[registration.digit])
            m_channel.call(QStringLiteral("ReleaseHotkey"), {uint(registration.digit)});
        released[registration.digit] = true;
    }
}

bool GnomeHotkeyService::installHandler(std::function<void(quint32)> handler) {
    if (!d->bus.isConnected() || !d->listen())
        return false;
    d->handler = std::move(handler);
    return true;
}

void GnomeHotkeyService::removeHandler() {
    d->handler = nullptr;
}

std::optional<HotkeyHandle> GnomeHotkeyService::registerHotkey(int digit, quint32 id) {
    if (digit < 0 || digit > 9)
        return std::nullopt;
    if (!d->digitStillUsed(digit)) {
        const GnomeShellReply reply = m_channel.call(QStringLiteral("GrabHotkey"), {uint(digit)});
        if (!reply || reply.arguments.size() != 1 || !reply.arguments.first().toBool()) {
            qCDebug(lcHotkeys) << "Control+Super+" << digit << "could not be taken:"
                               << (reply ? QStringLiteral("held elsewhere") : reply.error);
            return std::nullopt;
        }
    }
    const HotkeyHandle handle = d->nextHandle++;
    d->registrations[handle] = Registration{digit, id};
    return handle;
}

void GnomeHotkeyService::unregisterHotkey(HotkeyHandle handle) {
    const auto found = d->registrations.find(handle);
    if (found == d->registrations.end())
        return;
    const int digit = found->second.digit;
    d->registrations.erase(found);
    if (!d->digitStillUsed(digit))
        m_channel.call(QStringLiteral("ReleaseHotkey"), {uint(digit)});
}

} // namespace pellory

#include "GnomeHotkeyService.moc"
