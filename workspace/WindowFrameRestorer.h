#pragma once

#include "model/WindowSnapshot.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/WindowServer.h"

#include <optional>
#include <vector>

namespace pellory {

/**
 * The delayed window work of a restore: places, stacks and focuses the live
 * windows of the saved apps. A small copyable value, so that a background task
 * can own it after the restore service is gone; the referenced platform
 * objects must outlive every such task. Blocking: runs on a background worker.
 */
class WindowFrameRestorer {
public:
    WindowFrameRestorer(WindowServer& windows, Scheduler& scheduler, const Clock& clock,
                        Duration pollingTimeout, Duration pollingInterval, Duration raiseInterval);

    /**
     * Per app (first running instance), the app of the backmost saved window
     * first and that of the frontmost last: waits for its windows, pairs the saved
     * windows by `order` with the live ones front first, sets position then size,
     * raises them from the back; finally activates the app of the frontmost saved
     * window and puts the pointer at the centre of its first window.
     */
    void restoreWindowFrames(const std::vector<WindowSnapshot>& windows) const;

    /**
     * The app's windows once it shows any, polling until `timeout` has passed or
     * the app has terminated, then one last read (which may be empty or nullopt).
     */
    std::optional<std::vector<WindowId>> waitForWindows(ProcessId pid, Duration timeout) const;

private:
    std::optional<RunningApplication> firstRunningInstance(const QString& bundleIdentifier) const;

    WindowServer* m_windows;
    Scheduler* m_scheduler;
    const Clock* m_clock;
    Duration m_pollingTimeout;
    Duration m_pollingInterval;
    Duration m_raiseInterval;
};

} // namespace pellory
