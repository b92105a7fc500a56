#pragma once

#include "platform/OwnWindows.h"

#include <chrono>
#include <memory>

namespace pellory {

class KWinScripting;

/**
 * Pellory's own windows on KWin: the pointer and the panel's place come from a
 * KWin script (scripts/own.js), which finds the window by this process's id and
 * the title Qt gave it. Reaches KWin only when first asked: commands never do.
 */
class KWinOwnWindows : public OwnWindows {
public:
    explicit KWinOwnWindows(std::chrono::milliseconds timeout = std::chrono::seconds(2));
    ~KWinOwnWindows() override;

    std::optional<QPoint> pointerPosition() override;
    bool placeOwnWindow(const QString& title, QPoint topLeft) override;

private:
    KWinScripting& scripting();

    const std::chrono::milliseconds m_timeout;
    std::unique_ptr<KWinScripting> m_scripting;
};

} // namespace pellory
