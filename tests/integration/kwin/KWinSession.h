#pragma once

#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace pellory::test {

/** Runs Qt's event loop until `condition` holds or `timeout` passed; returns the condition's last value. */
bool spinUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
/** Runs Qt's event loop for `duration`. */
void spinFor(std::chrono::milliseconds duration);

/** Runs kscreen-doctor on the session's compositor; its exit status. */
int kscreenDoctor(const QStringList& arguments);
/** Two enabled 1920x1080 outputs side by side at scale 1, Virtual-0 first: as the session starts. */
bool restoreOutputs();

/** Presses evdev keycodes as one chord through KWin's fake input; true once KWin received them. */
bool pressKeys(const QList<int>& keycodes);
/** Moves the pointer to `at` of the whole layout through KWin's fake input; true once KWin received it. */
bool movePointer(QPoint at);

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
