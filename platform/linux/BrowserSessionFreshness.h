#pragma once

#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/WindowServer.h"
#include "platform/linux/BrowserSessionReader.h"

#include <QDateTime>
#include <chrono>
#include <functional>
#include <optional>

namespace pellory {

/**
 * A running browser's session file, read once it agrees with the windows the
 * browser shows. Browsers write the file now and then (Firefox about every
 * 15 s), so a window opened since the last write is missing from it; the
 * reading waits a little for the next write rather than miss that window's
 * page. Any thread; blocks while it waits.
 */
class BrowserSessionFreshness {
public:
    /** How long a reading waits for the browser to record windows its file does not know yet. */
    static constexpr Duration writeWait = std::chrono::seconds(2);
    static constexpr Duration writePollingInterval = std::chrono::milliseconds(100);

    /** When a process started; nullopt when unknown. */
    using ProcessStart = std::function<std::optional<QDateTime>(ProcessId)>;

    /** What the browser shows on screen. */
    struct Shown {
        int windowCount = 0;
        /** Its newest process, and when that started: none of its windows is older. */
        std::optional<ProcessId> newestProcess;
        std::optional<QDateTime> newestProcessStart;
    };

    /** A reading of the file and how far it can be trusted. */
    struct Reading {
        std::optional<BrowserSession> session;
        /** The file knows every window shown and was written since the browser started. */
        bool isFresh = false;
        /** Written before the browser started: it lists an earlier run's windows. */
        bool isFromEarlierRun = false;
        /** The browser's ordinary windows on screen when the reading began. */
        int windowsShown = 0;
    };

    /** The references must outlive this object. */
    BrowserSessionFreshness(const BrowserSessionReader& sessions, WindowServer& windows, Scheduler& scheduler,
                            const Clock& clock, ProcessStart processStart);

    /**
     * The current session of a browser that shows windows, after waiting up to
     * writeWait for a write when the file lists fewer windows than are shown
     * or is older than the browser's newest process. At once for a browser
     * that shows none.
     */
    Reading read(const QString& bundleIdentifier) const;

    /** The browser's ordinary windows on screen, counted as a capture counts them. */
    Shown shown(const QString& bundleIdentifier) const;

private:
    static Reading judge(std::optional<BrowserSession> session, const Shown& shown);

    const BrowserSessionReader& m_sessions;
    WindowServer& m_windows;
    Scheduler& m_scheduler;
    const Clock& m_clock;
    ProcessStart m_processStart;
};

} // namespace pellory
