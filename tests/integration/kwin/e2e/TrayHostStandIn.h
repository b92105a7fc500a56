#pragma once

#include <QDBusConnection>
#include <QPoint>
#include <QStringList>
#include <memory>

class QThread;

namespace pellory::test {

class StatusNotifierWatcher;

/**
 * What a desktop's tray host offers to apps over D-Bus: the
 * org.kde.StatusNotifierWatcher that tray icons register with, and the click
 * the host sends an icon (Activate with the pointer's position). It answers on
 * a thread of its own, so that the test may block while the instance asks it.
 */
class TrayHostStandIn {
public:
    TrayHostStandIn();
    ~TrayHostStandIn();
    TrayHostStandIn(const TrayHostStandIn&) = delete;
    TrayHostStandIn& operator=(const TrayHostStandIn&) = delete;

    /** Whether it owns the watcher's name. */
    bool isServing() const { return m_serving; }
    /** The bus names of the icons registered so far. */
    QStringList items() const;
    /** Clicks the icon of `item` as the host does, with the pointer at `at`; true when the icon took it. */
    bool activate(const QString& item, QPoint at);

private:
    const QString m_connectionName;
    QDBusConnection m_bus;
    std::unique_ptr<QThread> m_thread;
    StatusNotifierWatcher* m_watcher = nullptr; // lives on m_thread
    bool m_serving = false;
};

} // namespace pellory::test
