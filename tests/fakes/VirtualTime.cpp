/*
 * Keeps simulated time as an offset from a fixed start, next to a list of tasks with absolute due
 * offsets. Scheduling only appends to that list; advance(), runUntilIdle() and, with overlapping
 * sleeps, sleepFor() drain it through runNextDueBy(), which moves the clock before it runs a task.
 * The mutex guards the clock and the lists but is released before a task runs, so a task may
 * schedule or sleep in turn.
 */
#include "tests/fakes/VirtualTime.h"

#include <QTimeZone>
#include <algorithm>
#include <stdexcept>

namespace pellory::test {

VirtualTime::VirtualTime(QDateTime start) : m_start(std::move(start)) {}

QDateTime VirtualTime::defaultStart() {
    return QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0), QTimeZone::utc());
}

QDateTime VirtualTime::now() const {
    std::lock_guard lock(m_mutex);
    return m_start.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(m_elapsed).count());
}

TaskHandle VirtualTime::runOnMain(Duration delay, std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    TaskHandle handle(std::make_shared<std::atomic<bool>>(false));
    // A negative delay counts as zero. The sequence number decides between tasks due at the same
    // offset.
    m_pending.push_back({m_elapsed + std::max(delay, Duration{0}), m_nextSequence++, std::move(task), handle, false});
    return handle;
}

void VirtualTime::runInBackground(Duration delay, std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    m_pending.push_back({m_elapsed + std::max(delay, Duration{0}), m_nextSequence++, std::move(task), {}, true});
}

void VirtualTime::sleepFor(Duration duration) {
    Duration wake;
    {
        std::lock_guard lock(m_mutex);
        m_sleeps.push_back(duration);
        wake = m_elapsed + std::max(duration, Duration{0});
        if (!m_sleepsOverlap) {
            m_elapsed = wake;
            return;
        }
    }
    while (runNextDueBy(wake)) {
    }
    std::lock_guard lock(m_mutex);
    // A nested sleep may have moved the clock past `wake`; with a wake at 5 and a task that slept
    // until 8, it stays at 8.
    m_elapsed = std::max(m_elapsed, wake);
}

void VirtualTime::setSleepsOverlap(bool on) {
    std::lock_guard lock(m_mutex);
    m_sleepsOverlap = on;
}

bool VirtualTime::runNextDueBy(Duration limit) {
    std::function<void()> task;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_pending, [](const Pending& p) { return p.handle.isCancelled(); });
        auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const Pending& a, const Pending& b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
        if (next == m_pending.end() || next->due > limit)
            return false;
        // Time never runs backwards: if a task slept from 2 to 10 without overlap, one due at 5
        // runs afterwards with the clock still at 10.
        m_elapsed = std::max(m_elapsed, next->due);
        // The task is moved out and its entry erased before the call, because the task may append
        // to m_pending and invalidate `next`.
        task = std::move(next->task);
        m_pending.erase(next);
    }
    task();
    return true;
}

void VirtualTime::advance(Duration duration) {
    Duration limit;
    {
        std::lock_guard lock(m_mutex);
        // The limit is fixed before anything runs, so tasks added on the way also run if they fall
        // due within it.
        limit = m_elapsed + duration;
    }
    while (runNextDueBy(limit)) {
    }
    std::lock_guard lock(m_mutex);
    m_elapsed = std::max(m_elapsed, limit);
}

void VirtualTime::runUntilIdle() {
    for (int i = 0; i < 100000; ++i) {
        if (!runNextDueBy(Duration::max()))
            return;
    }
    throw std::runtime_error("VirtualTime::runUntilIdle: tasks keep rescheduling themselves");
}

std::size_t VirtualTime::pendingCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_pending.begin(), m_pending.end(), [](const Pending& p) { return !p.handle.isCancelled(); }));
}

Duration VirtualTime::elapsed() const {
    std::lock_guard lock(m_mutex);
    return m_elapsed;
}

std::vector<Duration> VirtualTime::sleeps() const {
    std::lock_guard lock(m_mutex);
    return m_sleeps;
}

} // namespace pellory::test
