/*
 * Turns digit hotkeys into calls to the shell extension, and the extension's press signals back
 * into handler calls. Registrations map a handle to a digit and the caller's id; several may share
 * a digit, so the extension is asked to take it for the first and to release it after the last. A
 * press arrives in onPressed, has its sender checked and reaches the handler with the id of a
 * matching registration. When the extension's name appears on the bus, the registered digits are
 * asked for again.
 */
#include "platform/gnome/GnomeHotkeyService.h"

#include "platform/gnome/GnomeShellChannel.h"
#include "platform/gnome/GnomeShellNames.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusServiceWatcher>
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

    bool extensionRuns() const {
        // The bus interface is null without a connection; that counts as the extension not
        // running.
        return bus.interface() && bus.interface()->isServiceRegistered(GnomeShellNames::service()).value();
    }

    QDBusConnection bus;
    // The extension starts after Pellory when the user enables it in a running
    // session (Pellory's own prompt does), and a disabled extension forgets its
    // grabs: each time it comes up, every key asked for is taken again.
    QDBusServiceWatcher extensionWatcher{GnomeShellNames::service(), bus,
                                         QDBusServiceWatcher::WatchForRegistration};
    // Empty while no handler is installed; presses are then dropped.
    std::function<void(quint32)> handler;
    // Ordered by handle, and handles only grow, so a search by digit meets the oldest registration
    // first.
    std::map<HotkeyHandle, Registration> registrations;
    HotkeyHandle nextHandle = 1;
    bool listening = false;

    // Subscribes once and remembers it. A failed attempt leaves the flag false, so the next
    // installHandler tries again. removeHandler keeps the subscription.
    bool listen() {
        if (!listening)
            listening = bus.connect(GnomeShellNames::service(), GnomeShellNames::servicePath(),
                                    GnomeShellNames::serviceInterface(), QStringLiteral("HotkeyPressed"), this,
                                    SLOT(onPressed(uint)));
        return listening;
    }

    // Callers ask before adding a registration or after erasing one, so the registration at hand
    // is not counted.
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
        // Both sides are unique connection names: the bus resolves the well-known name to its
        // owner, and a signal carries its sender's unique name.
        if (owner.isEmpty() || message().service() != owner) {
            qCWarning(lcHotkeys) << "Ignored a hotkey press from" << message().service() << "which does not own"
                                 << GnomeShellNames::service();
            return;
        }
        // One press gives one call: with digit 3 registered under handle 1 (id 10) and handle 2
        // (id 20), only id 10 is passed on.
        for (const auto& [handle, registration] : registrations) {
            if (registration.digit == int(digit)) {
                // The handler may replace or remove itself while it runs; the copy keeps the
                // running function alive. It may also unregister hotkeys, so the loop must not go
                // on after the call.
                auto copy = handler;
                copy(registration.id);
                return;
            }
        }
    }
};

GnomeHotkeyService::GnomeHotkeyService(GnomeShellChannel& channel)
    : m_channel(channel), d(std::make_unique<HotkeyPressReceiver>(channel.bus())) {
    // With the receiver as context, the connection ends when the receiver is destroyed, so the
    // captured `this` is not used after that.
    QObject::connect(&d->extensionWatcher, &QDBusServiceWatcher::serviceRegistered, d.get(),
                     [this] { grabAgain(); });
}

GnomeHotkeyService::~GnomeHotkeyService() {
    removeHandler();
    // Digits already released: registrations for 3, 3 and 5 lead to two calls, not three.
    std::map<int, bool> released;
    for (const auto& [handle, registration] : d->registrations) {
        if (!released[registration.digit])
            m_channel.call(QStringLiteral("ReleaseHotkey"), {uint(registration.digit)});
        released[registration.digit] = true;
    }
}

bool GnomeHotkeyService::installHandler(std::function<void(quint32)> handler) {
    // Checked before the handler is stored, so a failure leaves an earlier handler in place.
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
    // The extension is asked only for the first registration of a digit; a later one shares the
    // grab, or the wait for it.
    if (!d->digitStillUsed(digit) && !grab(digit)) {
        // Without the extension nobody can take the key yet: it is taken when the
        // extension comes up, and the window-control check tells the user why not now.
        if (d->extensionRuns())
            return std::nullopt;
        qCInfo(lcHotkeys) << "Control+Super+" << digit << "waits for Pellory's GNOME Shell extension";
    }
    const HotkeyHandle handle = d->nextHandle++;
    d->registrations[handle] = Registration{digit, id};
    return handle;
}

// True only for a reply with exactly one argument that reads as true. An error and a plain refusal
// both give false and differ only in the log.
bool GnomeHotkeyService::grab(int digit) {
    const GnomeShellReply reply = m_channel.call(QStringLiteral("GrabHotkey"), {uint(digit)});
    if (reply && reply.arguments.size() == 1 && reply.arguments.first().toBool())
        return true;
    qCDebug(lcHotkeys) << "Control+Super+" << digit << "could not be taken:"
                       << (reply ? QStringLiteral("held elsewhere") : reply.error);
    return false;
}

// Asks once per digit, however many registrations share it. A refused digit keeps its
// registrations, so the next start of the extension tries it again.
void GnomeHotkeyService::grabAgain() {
    std::map<int, bool> asked;
    for (const auto& [handle, registration] : d->registrations) {
        if (asked[registration.digit])
            continue;
        asked[registration.digit] = true;
        if (!grab(registration.digit))
            qCWarning(lcHotkeys) << "Failed to register global hotkey for" << registration.digit
                                 << "after GNOME Shell's extension started";
    }
}

// An unknown handle, or one already unregistered, is ignored.
void GnomeHotkeyService::unregisterHotkey(HotkeyHandle handle) {
    const auto found = d->registrations.find(handle);
    if (found == d->registrations.end())
        return;
    // Copied out first, since erasing invalidates the iterator. The erase must come before the
    // check below, or the registration would count itself and the key would not be released.
    const int digit = found->second.digit;
    d->registrations.erase(found);
    if (!d->digitStillUsed(digit))
        m_channel.call(QStringLiteral("ReleaseHotkey"), {uint(digit)});
}

} // namespace pellory

#include "GnomeHotkeyService.moc"
