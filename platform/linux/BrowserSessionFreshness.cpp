/*
 * Decides whether a browser's session file matches what is on screen by comparing window counts
 * and times. shown() counts the windows and finds the newest process, judge() holds a session
 * against that, and read() repeats the judgement as the file is rewritten, for a limited time. A
 * reading is returned even when the file never caught up, so callers have to look at its flags.
 */
#include "platform/linux/BrowserSessionFreshness.h"

#include <QSet>
#include <cmath>

namespace pellory {

namespace {

// The windows a capture takes: ordinary, and larger than a toolbar or a
// pop-up. A browser's pop-ups and menus are no windows of its session file.
bool isOrdinaryWindow(const WindowListEntry& entry) {
    // A missing layer counts as ordinary, missing bounds do not. Both limits are exclusive: 80 x
    // 60 is left out, 81 x 61 is counted.
    return (!entry.layer || *entry.layer == 0) && entry.bounds && std::abs(entry.bounds->width()) > 80 &&
           std::abs(entry.bounds->height()) > 60;
}

} // namespace

BrowserSessionFreshness::BrowserSessionFreshness(const BrowserSessionReader& sessions, WindowServer& windows,
                                                 Scheduler& scheduler, const Clock& clock,
                                                 ProcessStart processStart)
    : m_sessions(sessions), m_windows(windows), m_scheduler(scheduler), m_clock(clock),
      m_processStart(std::move(processStart)) {}

BrowserSessionFreshness::Shown BrowserSessionFreshness::shown(const QString& bundleIdentifier) const {
    QSet<ProcessId> processes;
    for (const RunningApplication& app : m_windows.runningApplications()) {
        if (app.bundleIdentifier == bundleIdentifier)
            processes.insert(app.pid);
    }
    Shown result;
    if (processes.isEmpty())
        return result;
    for (const WindowListEntry& entry : m_windows.onScreenWindows()) {
        if (entry.ownerPid && processes.contains(*entry.ownerPid) && isOrdinaryWindow(entry))
            ++result.windowCount;
    }
    for (const ProcessId pid : processes) {
        const std::optional<QDateTime> start = m_processStart ? m_processStart(pid) : std::nullopt;
        // The first process is taken even if its start is unknown; after that only a known, later
        // start replaces it. Starts of unknown, 10:00 and 09:00 give 10:00 in whatever order the
        // set yields them.
        if (!result.newestProcess ||
            (start && (!result.newestProcessStart || *start > *result.newestProcessStart))) {
            result.newestProcess = pid;
            result.newestProcessStart = start;
        }
    }
    return result;
}

BrowserSessionFreshness::Reading BrowserSessionFreshness::judge(std::optional<BrowserSession> session,
                                                                const Shown& shown) {
    Reading reading;
    // With an unknown process start the file is not held to be from an earlier run.
    reading.isFromEarlierRun =
        session && shown.newestProcessStart && session->written < *shown.newestProcessStart;
    // The file may list more windows than are shown: 3 listed for 2 on screen is fresh, 2 listed
    // for 3 is not.
    reading.isFresh =
        session && !reading.isFromEarlierRun && session->windows.windowCount >= shown.windowCount;
    reading.windowsShown = shown.windowCount;
    reading.session = std::move(session);
    return reading;
}

BrowserSessionFreshness::Reading BrowserSessionFreshness::read(const QString& bundleIdentifier) const {
    // The windows are counted once: a window opened while this waits belongs
    // to no capture that began before it.
    const Shown now = shown(bundleIdentifier);
    Reading reading = judge(m_sessions.currentSession(bundleIdentifier), now);
    if (reading.isFresh || now.windowCount == 0)
        return reading;
    std::optional<QDateTime> written = m_sessions.currentSessionWritten(bundleIdentifier);
    // Fixed before the loop, so a write that still lacks a window does not extend the wait.
    const QDateTime deadline =
        m_clock.now().addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(writeWait).count());
    while (m_clock.now() < deadline) {
        m_scheduler.sleepFor(writePollingInterval);
        const std::optional<QDateTime> latest = m_sessions.currentSessionWritten(bundleIdentifier);
        if (latest == written)
            continue;
        // Remembered even if this write proves insufficient, so that the next change of the time
        // triggers another reading.
        written = latest;
        reading = judge(m_sessions.currentSession(bundleIdentifier), now);
        if (reading.isFresh)
            break;
    }
    return reading;
}

} // namespace pellory
