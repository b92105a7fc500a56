/*
 * Plays the tray on the session bus: it claims the watcher's name, records the icons that register
 * and sends them clicks. The watcher object lives in a thread of its own, so registrations are
 * answered even while the test's thread blocks. The item list is shared by both threads under a
 * mutex.
 */
#include "TrayHostStandIn.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QThread>
#include <mutex>

namespace pellory::test {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");

/** The watcher's side of the StatusNotifierItem protocol, as much as Qt's tray icon uses. */
class StatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const {
        const std::lock_guard lock(m_mutex);
        return m_items;
    }

public Q_SLOTS:
    // The stored name is the one activate() later calls: "/StatusNotifierItem" sent by ":1.42" is
    // kept as ":1.42", while a bus name is kept as given.
    void RegisterStatusNotifierItem(const QString& service) {
        // An icon names either its bus name or, on the caller's bus name, its object path.
        const QString item = service.startsWith(u'/') ? message().service() : service;
        {
            // Released before the signal is emitted, since a directly connected slot calling
            // items() would deadlock on this non-recursive mutex. A repeated registration is
            // listed once.
            const std::lock_guard lock(m_mutex);
            if (!m_items.contains(item))
                m_items << item;
        }
        Q_EMIT StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    mutable std::mutex m_mutex;
    QStringList m_items;
};

TrayHostStandIn::TrayHostStandIn()
    : m_connectionName(QStringLiteral("pellory-test-tray-host")),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName)),
      m_thread(std::make_unique<QThread>()) {
    // Has no parent, as moveToThread() refuses objects with one; the thread's finished signal
    // deletes it instead.
    m_watcher = new StatusNotifierWatcher;
    m_watcher->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_watcher, &QObject::deleteLater);
    m_thread->start();
    // The name is claimed last, so whoever sees it on the bus finds the object already there. A
    // failed step skips the rest.
    m_serving =
        m_bus.isConnected() &&
        m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_watcher,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
        m_bus.registerService(watcherName);
}

TrayHostStandIn::~TrayHostStandIn() {
    if (m_bus.isConnected()) {
        m_bus.unregisterService(watcherName);
        m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }
    // The thread must have ended before m_thread is destroyed, because destroying a running
    // QThread aborts the program.
    m_thread->quit();
    m_thread->wait();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QStringList TrayHostStandIn::items() const {
    return m_watcher->items();
}

bool TrayHostStandIn::activate(const QString& item, QPoint at) {
    QDBusMessage click = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                        QStringLiteral("org.kde.StatusNotifierItem"),
                                                        QStringLiteral("Activate"));
    click << at.x() << at.y();
    // Blocks for up to 5 s; an error reply or a timeout gives false. True means the icon answered,
    // not that its panel is shown.
    return m_bus.call(click, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

} // namespace pellory::test

#include "TrayHostStandIn.moc"
