#include "platform/linux/LogindSleepWakeSource.h"

#include <QDBusError>
#include <QLoggingCategory>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(logind, "pellory.logind")

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString interface = QStringLiteral("org.freedesktop.login1.Manager");
const QString signalName = QStringLiteral("PrepareForSleep");
QString overriddenBusAddress() {
    return qEnvironmentVariable("PELLORY_LOGIND_BUS_ADDRESS");
}

QDBusConnection openBus(const QString& name) {
    if (name.isEmpty())
        return QDBusConnection::systemBus();
    return QDBusConnection::connectToBus(overriddenBusAddress(), name);
}

} // namespace

LogindSleepWakeSource::LogindSleepWakeSource()
    // Each instance names its own connection, so that destroying one never closes another's.
    : m_busName(overriddenBusAddress().isEmpty()
                    ? QString()
                    : QStringLiteral("pellory-logind-%1").arg(reinterpret_cast<quintptr>(this))),
      m_bus(openBus(m_busName)) {
    if (!m_bus.isConnected()) {
        qCWarning(logind) << "No system bus; wake from sleep will not be noticed:"
                          << m_bus.lastError().message();
        return;
    }
    // Filtering on the well-known name makes the bus deliver only logind's signal; Qt follows the name to
    // its current owner, also when logind (re)starts after us.
    m_subscribed = m_bus.connect(service, path, interface, signalName, this, SLOT(onPrepareForSleep(bool)));
    if (!m_subscribed)
        qCWarning(logind) << "Could not subscribe to PrepareForSleep:" << m_bus.lastError().message();
}

LogindSleepWakeSource::~LogindSleepWakeSource() {
    if (m_subscribed)
        m_bus.disconnect(service, path, interface, signalName, this, SLOT(onPrepareForSleep(bool)));
    if (!m_busName.isEmpty())
        QDBusConnection::disconnectFromBus(m_busName);
}

void LogindSleepWakeSource::setWakeHandler(std::function<void()> handler) {
    m_handler = std::move(handler);
}

void LogindSleepWakeSource::onPrepareForSleep(bool start) {
    // true announces the sleep, false reports the wake.
    if (start)
        return;
    if (auto handler = m_handler)
        handler();
}

} // namespace pellory
