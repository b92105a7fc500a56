/*
 * Runs a real QtScheduler against the process's Qt event loop and checks when, in what order and
 * on which thread its tasks run. Main-thread tasks need the loop to turn, so a test schedules work
 * first and then pumps events until a flag set by the task appears or time runs out. State that a
 * worker may write is atomic or guarded by a mutex; plain variables are left to main-thread tasks.
 * The last two tests destroy the scheduler in an inner scope to see what its destructor drops and
 * what it waits for.
 */
#include "platform/linux/QtScheduler.h"

#include "tests/fakes/CoreApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

class QtSchedulerTest : public ::testing::Test {
protected:
    // processEvents() and mainThread() need an application object, so it is in place before the
    // first test of the suite.
    static void SetUpTestSuite() { ensureCoreApplication(); }

    /** Runs the event loop until `done` holds or two seconds passed. */
    static bool spinUntil(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            // Checked after done(), so a condition that comes true in the last pass still counts
            // as success.
            if (timer.elapsed() > 2000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // processEvents() returns as soon as nothing is pending, so without this pause the
            // loop would keep a core busy.
            QThread::msleep(1);
        }
        return true;
    }

    /** Runs the event loop for `ms` milliseconds. */
    static void spinFor(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QThread* mainThread() const { return QCoreApplication::instance()->thread(); }
};

TEST_F(QtSchedulerTest, MainTasksRunOnTheMainThreadInDueOrderAndNeverEarly) {
    QtScheduler scheduler;
    std::vector<char> order;
    std::vector<qint64> ranAfter(3, -1);
    std::vector<bool> onMain(3, false);
    QElapsedTimer clock;
    clock.start();
    auto record = [&](char name, int index) {
        // The name and index are copied because they are parameters of record() and gone by the
        // time the task runs.
        return [&, name, index] {
            order.push_back(name);
            ranAfter[index] = clock.elapsed();
            onMain[index] = QThread::currentThread() == mainThread();
        };
    };
    // Scheduled with the longest delay first: running in call order would give a, b, c, while due
    // order gives c, b, a.
    scheduler.runOnMain(60ms, record('a', 0));
    scheduler.runOnMain(20ms, record('b', 1));
    scheduler.runOnMain(0ms, record('c', 2));

    ASSERT_TRUE(spinUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<char>{'c', 'b', 'a'}));
    // The clock started before scheduling, so a smaller value means the task ran early. Being late
    // is not checked.
    EXPECT_GE(ranAfter[0], 60);
    EXPECT_GE(ranAfter[1], 20);
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
}

TEST_F(QtSchedulerTest, CancelledTaskNeverRuns) {
    QtScheduler scheduler;
    bool cancelledRan = false;
    bool laterRan = false;
    TaskHandle handle = scheduler.runOnMain(10ms, [&] { cancelledRan = true; });
    // Due 30 ms after the cancelled task, so once it has run the other would have had its turn.
    scheduler.runOnMain(40ms, [&] { laterRan = true; });
    handle.cancel();

    ASSERT_TRUE(spinUntil([&] { return laterRan; }));
    EXPECT_FALSE(cancelledRan);
    EXPECT_TRUE(handle.isCancelled());
}

TEST_F(QtSchedulerTest, CancellingFromAWorkerBeforeTheDelayEndsStopsTheTask) {
    QtScheduler scheduler;
    std::atomic<bool> ran{false};
    bool sentinel = false;
    TaskHandle handle = scheduler.runOnMain(30ms, [&] { ran = true; });
    // The lambda cancels its own copy of the handle, which must reach the same task. No events are
    // pumped before the join, so the cancel comes first.
    std::thread([handle]() mutable { handle.cancel(); }).join();
    scheduler.runOnMain(60ms, [&] { sentinel = true; });

    ASSERT_TRUE(spinUntil([&] { return sentinel; }));
    EXPECT_FALSE(ran);
}

TEST_F(QtSchedulerTest, MainTaskScheduledFromAWorkerRunsOnTheMainThread) {
    QtScheduler scheduler;
    std::atomic<QThread*> ranOn{nullptr};
    // The worker has no event loop and has ended before events are pumped, so the task cannot
    // depend on the thread that scheduled it.
    std::thread worker([&] { scheduler.runOnMain(5ms, [&] { ranOn = QThread::currentThread(); }); });
    worker.join();

    ASSERT_TRUE(spinUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), mainThread());
}

TEST_F(QtSchedulerTest, BackgroundTaskRunsOffTheMainThreadAfterItsDelay) {
    QtScheduler scheduler;
    std::atomic<QThread*> ranOn{nullptr};
    std::atomic<qint64> ranAfter{-1};
    QElapsedTimer clock;
    clock.start();
    scheduler.runInBackground(30ms, [&] {
        // Stored before ranOn, because the test waits on ranOn and then reads this value.
        ranAfter = clock.elapsed();
        ranOn = QThread::currentThread();
    });

    ASSERT_TRUE(spinUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_NE(ranOn.load(), mainThread());
    EXPECT_GE(ranAfter.load(), 30);
}

TEST_F(QtSchedulerTest, BackgroundTaskMayBlockWithoutHoldingUpTheMainThread) {
    QtScheduler scheduler;
    std::atomic<bool> backgroundDone{false};
    bool mainRan = false;
    scheduler.runInBackground(0ms, [&] {
        scheduler.sleepFor(100ms);
        backgroundDone = true;
    });
    scheduler.runOnMain(10ms, [&] { mainRan = true; });

    ASSERT_TRUE(spinUntil([&] { return mainRan; }));
    EXPECT_FALSE(backgroundDone.load());
    // The worker writes to backgroundDone, which is destroyed before the scheduler, so the test
    // waits for that write.
    ASSERT_TRUE(spinUntil([&] { return backgroundDone.load(); }));
}

TEST_F(QtSchedulerTest, DelayedBackgroundTaskRunsWhileManyOthersAreBlocked) {
    QtScheduler scheduler;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> blocked{0};
    // Declared after the scheduler, so it is released before the scheduler waits for its workers.
    struct Release {
        std::mutex& mutex;
        std::condition_variable& released;
        bool& release;
        // The flag changes under the mutex, so a worker between testing it and going to sleep
        // cannot miss the notification.
        ~Release() {
            std::lock_guard lock(mutex);
            release = true;
            released.notify_all();
        }
    } releaseOnExit{mutex, released, release};

    // More blocked tasks than cores: the browser waits and window polling of a few restores.
    const int blockers = 2 * std::max(QThread::idealThreadCount(), 2) + 2;
    // With 8 cores this starts 2 * 8 + 2 = 18 blockers; with one core the minimum of 2 applies and
    // gives 6.
    for (int i = 0; i < blockers; ++i) {
        scheduler.runInBackground(0ms, [&] {
            blocked.fetch_add(1);
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
        });
    }
    std::atomic<bool> placed{false};
    scheduler.runInBackground(20ms, [&] { placed = true; });

    // A generous bound: the task is due after 20 ms; a queue behind the blocked
    // tasks would never run it before they are released.
    EXPECT_TRUE(spinUntil([&] { return placed.load(); }));
    // None can leave before the release, so this count shows that all of them were waiting at
    // once.
    EXPECT_EQ(blocked.load(), blockers);
}

TEST_F(QtSchedulerTest, DestroyingTheSchedulerDropsPendingMainTasks) {
    bool ran = false;
    {
        QtScheduler scheduler;
        scheduler.runOnMain(10ms, [&] { ran = true; });
    }
    // Well past the 10 ms delay, so a task that outlived its scheduler would show up here.
    spinFor(50);
    EXPECT_FALSE(ran);
}

TEST_F(QtSchedulerTest, DestroyingTheSchedulerWaitsForRunningBackgroundWork) {
    std::atomic<bool> finished{false};
    {
        QtScheduler scheduler;
        scheduler.runInBackground(0ms, [&] {
            std::this_thread::sleep_for(50ms);
            finished = true;
        });
        // Gives the task time to start, so the destructor meets running work instead of pending
        // work.
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(finished.load());
}

} // namespace
} // namespace pellory::test
