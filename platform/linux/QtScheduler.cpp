#include "platform/linux/QtScheduler.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <limits>
#include <thread>

namespace pellory {

namespace {

// Qt timers count whole milliseconds; rounding up keeps a task from running early.
std::chrono::milliseconds toTimerInterval(Duration delay) {
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(delay));
}

} // namespace

QtScheduler::QtScheduler() : m_context(std::make_unique<QObject>()) {
    // Background tasks block: window placement polls an app and sleeps between
    // raises, a browser's start is waited for. A pool capped at the core count let
    // a few such waits hold every worker, and placement started a minute late.
    // Every task gets a worker when it falls due; idle workers are reused and
    // expire after a while, so the pool is only as large as the work waiting.
    m_pool.setMaxThreadCount(std::numeric_limits<int>::max());
}

QtScheduler::~QtScheduler() {
    // Background tasks may still hold references to objects destroyed after us; let them finish first.
    m_pool.waitForDone();
}

void QtScheduler::onMain(std::function<void()> work) {
    // A timer must be started from the thread that owns its context object, so requests from workers
    // are first queued onto the main thread.
    if (QThread::currentThread() == m_context->thread())
        work();
    else
        QMetaObject::invokeMethod(m_context.get(), std::move(work), Qt::QueuedConnection);
}

TaskHandle QtScheduler::runOnMain(Duration delay, std::function<void()> task) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    onMain([this, delay, cancelled, task = std::move(task)]() mutable {
        // Precise timers: the coarse default may fire several percent early, which would shorten the
        // display debounce and the wake delay.
        QTimer::singleShot(toTimerInterval(delay), Qt::PreciseTimer, m_context.get(),
                           [cancelled, task = std::move(task)] {
                               if (!cancelled->load())
                                   task();
                           });
    });
    return TaskHandle(cancelled);
}

void QtScheduler::runInBackground(Duration delay, std::function<void()> task) {
    if (delay <= Duration::zero()) {
        m_pool.start(std::move(task));
        return;
    }
    onMain([this, delay, task = std::move(task)]() mutable {
        QTimer::singleShot(toTimerInterval(delay), Qt::PreciseTimer, m_context.get(),
                           [this, task = std::move(task)]() mutable { m_pool.start(std::move(task)); });
    });
}

void QtScheduler::sleepFor(Duration duration) {
    if (duration > Duration::zero())
        std::this_thread::sleep_for(duration);
}

} // namespace pellory
