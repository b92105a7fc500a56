#pragma once

#include "platform/SleepWakeSource.h"

#include <QDBusConnection>
#include <QObject>

namespace pellory {

/**
 * Wake notifications from logind's PrepareForSleep(false) signal on the system
 * bus. PELLORY_LOGIND_BUS_ADDRESS (else DBUS_SYSTEM_BUS_ADDRESS, as for any
 * system-bus client) names another bus, so that tests can run a fake logind.
 * Without a reachable bus no wake is ever reported.
 */
class LogindSleepWakeSource : public QObject, public SleepWakeSource {
    Q_OBJECT
public:
    LogindSleepWakeSource();
    ~LogindSleepWakeSource() override;

    void setWakeHandler(std::function<void()> handler) override;
    /** Whether the subscription to logind's signal is in place. */
    bool isSubscribed() const { return m_subscribed; }

private Q_SLOTS:
    void onPrepareForSleep(bool start);

private:
    QString m_busName; ///< our own connection's name when the bus address is overridden
    QDBusConnection m_bus;
    bool m_subscribed = false;
    std::function<void()> m_handler;
};

} // namespace pellory
