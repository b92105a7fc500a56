/*
 * Finds the display under a window by flipping each screen frame into window space and keeping the
 * one with the largest shared area. The screen list is fetched anew on every call, so no result
 * outlives a layout change.
 */
#include "displays/DisplayMapper.h"

#include "displays/DisplayRemapper.h"

#include <algorithm>

namespace pellory {

DisplayMapper::DisplayMapper(ScreenSource& screens) : m_screens(screens) {}

std::optional<quint32> DisplayMapper::displayID(const QRectF& windowRect) const {
    const std::vector<ScreenInfo> screens = m_screens.screens();
    if (screens.empty())
        return std::nullopt;
    // Screen frames use the display convention; the window rectangle is
    // relative to the primary screen's top-left corner.
    auto primary = std::find_if(screens.begin(), screens.end(), [](const ScreenInfo& screen) {
        return screen.frame.x() == 0 && screen.frame.y() == 0;
    });
    const QRectF reference = (primary != screens.end() ? *primary : screens.front()).frame;
    const auto inWindowSpace = [&reference](const QRectF& frame) {
        // With a reference 1080 high at y 0, a screen 1440 high at y 1080 gets the top 1080 - 2520
        // = -1440, directly above it.
        return QRectF(frame.x(), reference.y() + reference.height() - (frame.y() + frame.height()),
                      frame.width(), frame.height());
    };

    std::optional<quint32> best;
    double bestArea = 0;
    for (const ScreenInfo& screen : screens) {
        if (!screen.displayId)
            continue;
        const double area = DisplayRemapper::intersectionArea(windowRect, inWindowSpace(screen.frame));
        // The first screen with an id is taken even at area 0, which the check after the loop
        // rejects.
        if (!best || area > bestArea) {
            best = screen.displayId;
            bestArea = area;
        }
    }
    if (!(bestArea > 0))
        return std::nullopt;
    return best;
}

} // namespace pellory
