#pragma once

#include "platform/Scheduler.h"
#include "platform/SleepWakeSource.h"

#include <chrono>
#include <functional>

namespace pellory {

/**
 * Reports each end of system sleep 1.5 s after it happened, once per wake (no
 * debounce). Main thread only; subscribes on construction and unsubscribes on
 * destruction.
 */
class SleepWakeObserver {
public:
    SleepWakeObserver(SleepWakeSource& source, Scheduler& scheduler);
    ~SleepWakeObserver();
    SleepWakeObserver(const SleepWakeObserver&) = delete;
    SleepWakeObserver& operator=(const SleepWakeObserver&) = delete;

    /** Called on the main thread after each wake. */
    std::function<void()> onDidWake;

    static constexpr Duration wakeDelay = std::chrono::milliseconds(1500);

private:
    void handleDidWake();

    SleepWakeSource& m_source;
    Scheduler& m_scheduler;
    Lifetime m_lifetime;
};

} // namespace pellory
