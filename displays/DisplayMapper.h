#pragma once

#include "platform/ScreenSource.h"

#include <QRectF>
#include <optional>

namespace pellory {

/** Which connected display a window lies on. Main thread only; reads the screens on every call. */
class DisplayMapper {
public:
    explicit DisplayMapper(ScreenSource& screens);

    /**
     * The id of the screen sharing the largest area with `windowRect` (window
     * space: top-left origin, y down); ties go to the screen listed first.
     * nullopt when it overlaps no screen that has an id.
     */
    std::optional<quint32> displayID(const QRectF& windowRect) const;

private:
    ScreenSource& m_screens;
};

} // namespace pellory
