/*
 * Carries requests about Pellory's own windows to the shell extension and brings its button clicks
 * back. offerPanelButton exports a receiver object on the bus once, stores the callbacks and asks
 * for the button; a click then comes in as ShowPanelAt and goes on to the stored callback. The
 * receiver is kept only once its export has succeeded, so its presence tells the destructor
 * whether there is a button to withdraw and an object to unregister.
 */
#include "platform/gnome/GnomeOwnWindows.h"

#include "platform/gnome/GnomeShellChannel.h"
#include "platform/gnome/GnomeShellNames.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QObject>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(lcOwn, "pellory.gnome.own")

} // namespace

// Pellory's own object on its bus name, which the extension's button calls.
class PanelRequestReceiver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pellory.Pellory.Panel1")
public:
    explicit PanelRequestReceiver(QDBusConnection connection) : bus(std::move(connection)) {}
    QDBusConnection bus;
    std::function<void(QPoint)> clicked;
    std::function<void()> appearedLater;
    QDBusServiceWatcher extensionWatcher{GnomeShellNames::service(), bus,
                                         QDBusServiceWatcher::WatchForRegistration};

public Q_SLOTS:
    // Q_SCRIPTABLE is what makes the slot callable from the bus, as the object is registered with
    // its scriptable slots only.
    Q_SCRIPTABLE void ShowPanelAt(int x, int y) {
        // Any client may call an object on the bus: only the extension opens the panel.
        const QString owner =
            bus.interface() ? bus.interface()->serviceOwner(GnomeShellNames::service()).value() : QString();
        // Compares unique connection names; an empty owner means that nobody holds the extension's
        // name, and the call is refused.
        if (owner.isEmpty() || message().service() != owner) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only Pellory's GNOME Shell extension may ask"));
            return;
        }
        if (clicked) {
            // The callback may call offerPanelButton, which replaces `clicked`; the copy keeps the
            // running function alive.
            auto copy = clicked;
            copy(QPoint(x, y));
        }
    }
};

GnomeOwnWindows::GnomeOwnWindows(GnomeShellChannel& channel) : m_channel(channel) {}

GnomeOwnWindows::~GnomeOwnWindows() {
    if (m_receiver) {
        m_channel.call(QStringLiteral("SetPanelButton"), {false});
        m_receiver->bus.unregisterObject(GnomeShellNames::clientPath());
    }
}

bool GnomeOwnWindows::offerPanelButton(std::function<void(QPoint)> clicked, std::function<void()> appearedLater) {
    if (!m_receiver) {
        // Held locally until the export succeeds: on failure it is destroyed, m_receiver stays
        // null and a later call can try again.
        auto receiver = std::make_unique<PanelRequestReceiver>(m_channel.bus());
        if (!receiver->bus.registerObject(GnomeShellNames::clientPath(), receiver.get(),
                                          QDBusConnection::ExportScriptableSlots))
            return false;
        QObject::connect(&receiver->extensionWatcher, &QDBusServiceWatcher::serviceRegistered, receiver.get(),
                         [this] {
                             // appearedLater runs only after the extension has granted the button,
                             // not merely because it started.
                             if (askForButton() && m_receiver->appearedLater) {
                                 auto copy = m_receiver->appearedLater;
                                 copy();
                             }
                         });
        m_receiver = std::move(receiver);
    }
    // A repeated call reuses the exported object and swaps only the callbacks. They are stored
    // before the button is asked for and stay when that fails, so a later start of the extension
    // can still use them.
    m_receiver->clicked = std::move(clicked);
    m_receiver->appearedLater = std::move(appearedLater);
    return askForButton();
}

bool GnomeOwnWindows::askForButton() {
    const GnomeShellReply reply = m_channel.call(QStringLiteral("SetPanelButton"), {true});
    // Success here means a reply without an error; its arguments are not looked at.
    if (!reply)
        qCInfo(lcOwn) << "no top-bar button from GNOME Shell:" << reply.error;
    return bool(reply);
}

std::optional<QPoint> GnomeOwnWindows::pointerPosition() {
    const GnomeShellReply reply = m_channel.call(QStringLiteral("GetPointer"));
    // Exactly two arguments are expected, x then y; another count is treated like a failed call.
    if (!reply || reply.arguments.size() != 2) {
        qCInfo(lcOwn) << "no pointer position from GNOME Shell:" << reply.error;
        return std::nullopt;
    }
    return QPoint(reply.arguments.at(0).toInt(), reply.arguments.at(1).toInt());
}

bool GnomeOwnWindows::placeOwnWindow(const QString& title, QPoint topLeft) {
    const GnomeShellReply reply =
        m_channel.call(QStringLiteral("PlaceOwnWindow"), {title, topLeft.x(), topLeft.y()});
    if (!reply || reply.arguments.size() != 1) {
        qCInfo(lcOwn) << "GNOME Shell did not place" << title << ":" << reply.error;
        return false;
    }
    // The call itself can succeed and still carry false, which is passed on to the caller.
    return reply.arguments.first().toBool();
}

} // namespace pellory

#include "GnomeOwnWindows.moc"
