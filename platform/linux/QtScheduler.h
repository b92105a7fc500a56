#pragma once

#include "platform/Scheduler.h"

#include <QObject>
#include <QThreadPool>
#include <memory>

namespace pellory {

/**
 * The real scheduler: main-thread tasks on Qt's event loop, background tasks
 * on a thread pool that grows with demand, so a background task starts when it
 * falls due however many others are blocked. Create it on the main thread,
 * before any task is scheduled.
 * Destroying it drops main tasks not yet run and waits for running background work.
 */
class QtScheduler : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    /** Callable from any thread. */
    TaskHandle runOnMain(Duration delay, std::function<void()> task) override;
    /** Callable from any thread. */
    void runInBackground(Duration delay, std::function<void()> task) override;
    void sleepFor(Duration duration) override;

private:
    void onMain(std::function<void()> work);

    std::unique_ptr<QObject> m_context; ///< lives on the main thread; its death drops pending timers
    QThreadPool m_pool;
};

} // namespace pellory
