#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace pellory {

using Duration = std::chrono::microseconds;

/** Handle of a scheduled main-queue task; copying shares the same task. */
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<std::atomic<bool>> cancelled) : m_cancelled(std::move(cancelled)) {}
    /** The task will not run once this returns (no effect on a task already running). */
    void cancel() {
        if (m_cancelled)
            m_cancelled->store(true);
    }
    bool isCancelled() const { return m_cancelled && m_cancelled->load(); }
    bool isValid() const { return static_cast<bool>(m_cancelled); }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

/**
 * Delayed work on the main thread and on background workers.
 * Real time uses Qt's event loop and a thread pool; tests use virtual time.
 */
class Scheduler {
public:
    virtual ~Scheduler() = default;
    /** Runs task on the main thread after delay, unless cancelled through the handle first. */
    virtual TaskHandle runOnMain(Duration delay, std::function<void()> task) = 0;
    /** Runs task on a background worker after delay. Background work cannot be cancelled. */
    virtual void runInBackground(Duration delay, std::function<void()> task) = 0;
    /** Blocks the calling (background) thread; a virtual scheduler advances its clock instead. */
    virtual void sleepFor(Duration duration) = 0;
};

/**
 * Lets scheduled tasks hold their owner weakly: the owner keeps a Lifetime
 * member, a task captures watch() and runs only while the owner exists.
 */
class Lifetime {
public:
    Lifetime() : m_token(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    std::weak_ptr<char> watch() const { return m_token; }

    /** Wraps task so that it does nothing once the owner of this lifetime is gone. */
    std::function<void()> guard(std::function<void()> task) const {
        return [alive = watch(), task = std::move(task)] {
            if (alive.lock())
                task();
        };
    }

private:
    std::shared_ptr<char> m_token;
};

} // namespace pellory
