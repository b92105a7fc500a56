#pragma once

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QDateTime>
#include <cstdint>
#include <mutex>
#include <vector>

namespace pellory::test {

/**
 * Virtual clock and scheduler. Nothing runs until the test advances time;
 * main and background tasks then run on the test's thread in due order
 * (ties in scheduling order). sleepFor() advances the clock at once.
 */
class VirtualTime : public Clock, public Scheduler {
public:
    explicit VirtualTime(QDateTime start = defaultStart());

    static QDateTime defaultStart();

    QDateTime now() const override;
    TaskHandle runOnMain(Duration delay, std::function<void()> task) override;
    void runInBackground(Duration delay, std::function<void()> task) override;
    void sleepFor(Duration duration) override;

    /**
     * With `on`, a sleepFor() runs the tasks that fall due during the sleep before
     * it returns, as if every background task had a worker of its own; the
     * sleeper resumes once they are done (late, if they slept past its wake time).
     * Off by default: a sleep then holds up every other task, like a single worker.
     */
    void setSleepsOverlap(bool on);
    /** Moves time forward by `duration`, running every task that falls due on the way. */
    void advance(Duration duration);
    /** Runs tasks until none is pending (bounded, to catch self-rescheduling loops). */
    void runUntilIdle();
    /** Tasks still waiting (cancelled ones excluded). */
    std::size_t pendingCount() const;
    /** Virtual time elapsed since the start. */
    Duration elapsed() const;
    /** Every sleepFor() duration, in call order. */
    std::vector<Duration> sleeps() const;

private:
    struct Pending {
        Duration due;
        std::uint64_t sequence;
        std::function<void()> task;
        TaskHandle handle;
        bool background;
    };
    bool runNextDueBy(Duration limit);

    QDateTime m_start;
    mutable std::recursive_mutex m_mutex;
    Duration m_elapsed{0};
    std::uint64_t m_nextSequence = 0;
    std::vector<Pending> m_pending;
    std::vector<Duration> m_sleeps;
    bool m_sleepsOverlap = false;
};

} // namespace pellory::test
