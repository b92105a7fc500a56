#include "observers/SleepWakeObserver.h"

namespace pellory {

SleepWakeObserver::SleepWakeObserver(SleepWakeSource& source, Scheduler& scheduler)
    : m_source(source), m_scheduler(scheduler) {
    // The source is told to drop this handler in the destructor, so `this` stays valid.
    m_source.setWakeHandler([this] { handleDidWake(); });
}

SleepWakeObserver::~SleepWakeObserver() {
    m_source.setWakeHandler({});
}

void SleepWakeObserver::handleDidWake() {
    // Displays and network come back in the moments after a wake; the delay
    // lets them settle. Every wake is reported: there is no debounce.
    m_scheduler.runOnMain(wakeDelay, m_lifetime.guard([this] {
        if (onDidWake)
            onDidWake();
    }));
}

} // namespace pellory
