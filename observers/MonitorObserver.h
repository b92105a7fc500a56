#pragma once

#include "displays/DisplayChangeEvent.h"
#include "model/DisplaySignature.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/ScreenSource.h"

#include <chrono>
#include <functional>

namespace pellory {

/**
 * Turns bursts of screen-configuration notifications into settled display
 * changes. Reports at most once per burst, once the notifications have been
 * quiet for debounceInterval, and never when the display list is unchanged.
 * Main thread only; subscribes on construction and unsubscribes on destruction.
 */
class MonitorObserver {
public:
    MonitorObserver(ScreenSource& screens, Scheduler& scheduler, const Clock& clock);
    ~MonitorObserver();
    MonitorObserver(const MonitorObserver&) = delete;
    MonitorObserver& operator=(const MonitorObserver&) = delete;

    /** Called on the main thread with each settled change. */
    std::function<void(const DisplayChangeEvent&)> onDisplaysChanged;
    /** Quiet time after the last notification before the change counts as settled. */
    Duration debounceInterval = std::chrono::milliseconds(850);

    /** The layout of the last settled state (at construction: the layout then). */
    const DisplaySignature& lastSignature() const { return m_lastSignature; }

private:
    void handleDisplayChange();
    void emitSettledChange();

    ScreenSource& m_screens;
    Scheduler& m_scheduler;
    const Clock& m_clock;
    DisplaySignature m_lastSignature;
    TaskHandle m_debounceWorkItem;
    Lifetime m_lifetime;
};

} // namespace pellory
