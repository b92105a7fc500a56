#pragma once

#include <QProcess>
#include <QSize>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace pellory::test {

/**
 * The Wayland test client showing `windows` windows under `appId`, titled by
 * `title` ("%n" the window's number, from 1) and `size` large; ended with the
 * object. Its windows show once it is ready.
 */
class WaylandTestClient {
public:
    WaylandTestClient(const QString& appId, const QString& title, QSize size, int windows = 2);
    ~WaylandTestClient();
    WaylandTestClient(const WaylandTestClient&) = delete;
    WaylandTestClient& operator=(const WaylandTestClient&) = delete;

    bool isReady() const { return m_ready; }
    /** Waits up to `within` for window `number` to report a client size that `fits`; the last one reported.
     */
    std::optional<QSize> size(int number, const std::function<bool(QSize)>& fits,
                              std::chrono::milliseconds within);

private:
    void drain(int waitMs);

    QProcess m_process;
    bool m_ready = false;
    std::map<int, QSize> m_sizes;
};

} // namespace pellory::test
