#pragma once

#include "platform/ScreenSource.h"

namespace pellory::test {

/** Screens set by the test; notify() plays one screen-configuration notification. */
class FakeScreenSource : public ScreenSource {
public:
    std::vector<ScreenInfo> screenList;

    std::vector<ScreenInfo> screens() override { return screenList; }
    void setChangeHandler(std::function<void()> handler) override { m_handler = std::move(handler); }
    bool hasChangeHandler() const { return static_cast<bool>(m_handler); }
    void notify() {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

} // namespace pellory::test
