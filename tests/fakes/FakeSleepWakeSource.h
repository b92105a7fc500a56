/*
 * Stands in for the system's wake notifications: the handler set last replaces any earlier one,
 * and wake() runs it before returning, or does nothing without one.
 */
#pragma once

#include "platform/SleepWakeSource.h"

namespace pellory::test {

/** wake() plays one end-of-sleep notification. */
class FakeSleepWakeSource : public SleepWakeSource {
public:
    void setWakeHandler(std::function<void()> handler) override { m_handler = std::move(handler); }
    bool hasWakeHandler() const { return static_cast<bool>(m_handler); }
    void wake() {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

} // namespace pellory::test
