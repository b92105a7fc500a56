/*
 * Reads the monitors from Mutter with a blocking D-Bus call and lets ScreenLayout describe the
 * parsed state. Nothing is cached, so each call to screens() asks again. The listener is connected
 * to MonitorsChanged only while a change handler is set, and the handler itself is the record of
 * that: setChangeHandler and the destructor test it to decide whether to connect or disconnect.
 */
#include "platform/gnome/GnomeScreenSource.h"

#include "platform/ScreenLayout.h"
#include "platform/gnome/GnomeDisplayConfig.h"

#include <QLoggingCategory>
#include <QObject>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(lcScreens, "pellory.gnome.screens")

const QString kService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
const QString kInterface = QStringLiteral("org.gnome.Mutter.DisplayConfig");
// Bounds the blocking wait, so a silent Mutter holds the calling thread for about three seconds at
// most.
constexpr int kTimeoutMs = 3000;

} // namespace

// Receives MonitorsChanged; the bus delivers only the name owner's signals.
class DisplayConfigListener : public QObject {
    Q_OBJECT
public:
    std::function<void()> handler;
public Q_SLOTS:
    void onChanged() {
        if (handler) {
            // The handler may call setChangeHandler and so replace itself; the copy outlives that.
            auto copy = handler;
            copy();
        }
    }
};

GnomeScreenSource::GnomeScreenSource(QDBusConnection bus)
    : m_bus(std::move(bus)), m_listener(std::make_unique<DisplayConfigListener>()) {}

GnomeScreenSource::~GnomeScreenSource() {
    if (m_listener->handler)
        m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("MonitorsChanged"), m_listener.get(),
                         SLOT(onChanged()));
}

std::vector<ScreenInfo> GnomeScreenSource::screens() {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCurrentState"));
    // Without Mutter on the bus the call should fail rather than make the bus start a service.
    call.setAutoStartService(false);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kTimeoutMs);
    const auto state = DisplayConfigState::fromReply(reply);
    if (!state) {
        qCWarning(lcScreens).noquote() << "cannot read the monitors from GNOME:"
                                       << (reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage()
                                                                                      : QStringLiteral("unexpected answer"));
        return {};
    }
    return ScreenLayout::describe(state->rawScreens());
}

void GnomeScreenSource::setChangeHandler(std::function<void()> handler) {
    // Must be read before the move below overwrites the handler. Going from none to one connects,
    // from one to none disconnects, and replacing one with another leaves the connection as it is.
    const bool wasListening = bool(m_listener->handler);
    m_listener->handler = std::move(handler);
    if (m_listener->handler && !wasListening)
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("MonitorsChanged"), m_listener.get(),
                      SLOT(onChanged()));
    else if (!m_listener->handler && wasListening)
        m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("MonitorsChanged"), m_listener.get(),
                         SLOT(onChanged()));
}

} // namespace pellory

#include "GnomeScreenSource.moc"
