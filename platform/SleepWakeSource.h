#pragma once

#include <functional>

namespace pellory {

/** Notifies the end of system sleep. Main thread only. */
class SleepWakeSource {
public:
    virtual ~SleepWakeSource() = default;
    /** Called on the main thread each time the machine has woken; empty unsubscribes. */
    virtual void setWakeHandler(std::function<void()> handler) = 0;
};

} // namespace pellory
