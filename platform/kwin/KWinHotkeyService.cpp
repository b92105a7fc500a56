/*
 * Turns Control+Super+digit presses, reported by the desktop's shortcut service over D-Bus, into
 * calls of one handler with the id given at registration. Registering claims the keys with
 * doRegister and then setShortcut and records a handle; a press arrives as a signal in the
 * receiver, which checks the sender and looks the id up in the same map. Keys are claimed per
 * digit but handles are given per registration, so the first handle of a digit claims the keys and
 * the last one to go releases them. Presses have no effect while no handler is installed.
 */
#include "platform/kwin/KWinHotkeyService.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLoggingCategory>
#include <QObject>
#include <map>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(lcHotkeys, "pellory.hotkeys")

const QString service = QStringLiteral("org.kde.kglobalaccel");
const QString servicePath = QStringLiteral("/kglobalaccel");
const QString serviceInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString componentInterface = QStringLiteral("org.kde.kglobalaccel.Component");

// Qt's key codes, as the service stores them: Ctrl+Meta+<digit>.
constexpr int controlModifier = 0x04000000;
constexpr int metaModifier = 0x10000000;
// Digit 3 becomes 0x04000000 | 0x10000000 | 0x33 = 0x14000033, since the digits' key codes run on
// from 0x30.
constexpr int keyDigit0 = 0x30;

// setShortcut flags: the action exists in a running program (SetPresent), and the keys given here
// win over the ones remembered from an earlier run (NoAutoloading).
constexpr uint setPresent = 2;
constexpr uint noAutoloading = 4;

// The service lives inside KWin; a compositor that hangs must not hold the interface for the
// bus's default 25 s per call.
constexpr int callTimeoutMs = 5000;

struct Registration {
    int digit = 0;
    quint32 id = 0;
};

// Names the action when it is registered and again when a press is matched, so both sides must
// build the name here.
QString actionName(int digit) {
    return QStringLiteral("restore-workspace-%1").arg(digit);
}

} // namespace

// Receives the service's signals; QDBusContext tells who sent them.
class KGlobalAccelReceiver : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    KGlobalAccelReceiver(QDBusConnection connection, QString componentName)
        : bus(std::move(connection)), component(std::move(componentName)) {}

    QDBusConnection bus;
    QString component;
    std::function<void(quint32)> handler;
    std::map<HotkeyHandle, Registration> registrations;
    // Counts up only, so a handle that was unregistered does not come to mean a later
    // registration.
    HotkeyHandle nextHandle = 1;
    bool listening = false;

    QStringList actionId(int digit) const {
        return {component, actionName(digit), QStringLiteral("Pellory"),
                QStringLiteral("Restore the workspace at position %1").arg(digit)};
    }

    // Blocks the calling thread until the reply or the timeout. A refused registration can make
    // three such calls (doRegister, setShortcut, unregister) and so last up to 15 s.
    QDBusMessage call(const QString& method, const QVariantList& arguments) const {
        QDBusMessage message = QDBusMessage::createMethodCall(service, servicePath, serviceInterface, method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, callTimeoutMs);
    }

    // A failed subscription leaves the flag false, so the next installHandler tries again; a
    // successful one is made once and kept.
    bool listen() {
        if (listening)
            return true;
        // Naming the service makes the bus deliver only its owner's signals; the handler checks again.
        listening = bus.connect(service, QStringLiteral("/component/") + component, componentInterface,
                                QStringLiteral("globalShortcutPressed"), this,
                                SLOT(onPressed(QString, QString, qlonglong)));
        return listening;
    }

    bool digitStillUsed(int digit) const {
        for (const auto& [handle, registration] : registrations) {
            if (registration.digit == digit)
                return true;
        }
        return false;
    }

    void release(int digit) {
        const QDBusMessage reply = call(QStringLiteral("unregister"), {component, actionName(digit)});
        if (reply.type() == QDBusMessage::ErrorMessage)
            qCDebug(lcHotkeys) << "Releasing Control+Super+" << digit << "failed:" << reply.errorMessage();
    }

public Q_SLOTS:
    void onPressed(const QString& componentName, const QString& action, qlonglong) {
        if (componentName != component || !handler)
            return;
        // Anyone on the bus may emit a signal with this path and interface.
        const QString owner = bus.interface() ? bus.interface()->serviceOwner(service).value() : QString();
        if (owner.isEmpty() || message().service() != owner) {
            qCWarning(lcHotkeys) << "Ignored a shortcut press from" << message().service()
                                 << "which does not own" << service;
            return;
        }
        // The map runs in ascending handle order: when two registrations share a digit, the lower
        // handle's id is reported and the other's is not.
        for (const auto& [handle, registration] : registrations) {
            if (actionName(registration.digit) == action) {
                // The handler may remove or replace itself while it runs, and the copy keeps the
                // running function alive. The return right after it matters too: the handler may
                // have changed the map this loop walks.
                auto copy = handler;
                copy(registration.id);
                return;
            }
        }
    }
};

KWinHotkeyService::KWinHotkeyService(QDBusConnection bus, QString component)
    : d(std::make_unique<KGlobalAccelReceiver>(std::move(bus), std::move(component))) {
    if (!d->bus.isConnected())
        qCWarning(lcHotkeys) << "No session bus; global hotkeys are unavailable";
}

KWinHotkeyService::~KWinHotkeyService() {
    removeHandler();
    // Handles that share a digit share one action, which is released once here.
    std::map<int, bool> released;
    for (const auto& [handle, registration] : d->registrations) {
        if (!released[registration.digit])
            d->release(registration.digit);
        released[registration.digit] = true;
    }
}

bool KWinHotkeyService::installHandler(std::function<void(quint32)> handler) {
    if (!d->bus.isConnected() || !d->listen())
        return false;
    d->handler = std::move(handler);
    return true;
}

void KWinHotkeyService::removeHandler() {
    // The signal subscription stays in place; onPressed drops presses while the handler is empty.
    d->handler = nullptr;
}

std::optional<HotkeyHandle> KWinHotkeyService::registerHotkey(int digit, quint32 id) {
    if (!d->bus.isConnected() || digit < 0 || digit > 9)
        return std::nullopt;
    if (!d->digitStillUsed(digit)) {
        const QStringList action = d->actionId(digit);
        const QDBusMessage registered = d->call(QStringLiteral("doRegister"), {action});
        if (registered.type() == QDBusMessage::ErrorMessage) {
            qCDebug(lcHotkeys) << "The shortcut service refused the action:" << registered.errorMessage();
            return std::nullopt;
        }
        const QList<int> wanted{controlModifier | metaModifier | (keyDigit0 + digit)};
        const QDBusReply<QList<int>> granted =
            d->call(QStringLiteral("setShortcut"),
                    {action, QVariant::fromValue(wanted), QVariant::fromValue(setPresent | noAutoloading)});
        // Keys that another action holds come back as 0; the action keeps no keys then.
        if (!granted.isValid() || granted.value() != wanted) {
            qCDebug(lcHotkeys) << "Control+Super+" << digit << "is taken:"
                               << (granted.isValid() ? QStringLiteral("other keys granted")
                                                     : granted.error().message());
            // doRegister has already succeeded at this point, so the action has to be withdrawn or
            // it would stay registered without its keys.
            d->release(digit);
            return std::nullopt;
        }
    }
    const HotkeyHandle handle = d->nextHandle++;
    d->registrations[handle] = Registration{digit, id};
    return handle;
}

void KWinHotkeyService::unregisterHotkey(HotkeyHandle handle) {
    const auto found = d->registrations.find(handle);
    if (found == d->registrations.end())
        return;
    // Read before the erase, which invalidates the iterator. The erase in turn comes before the
    // check, so that digitStillUsed sees only the other registrations.
    const int digit = found->second.digit;
    d->registrations.erase(found);
    // Another registration of the same digit keeps the shortcut.
    if (!d->digitStillUsed(digit))
        d->release(digit);
}

} // namespace pellory

#include "KWinHotkeyService.moc"
