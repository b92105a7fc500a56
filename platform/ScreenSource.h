#pragma once

#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace pellory {

/**
 * One connected screen. The frame uses the display convention: origin at the
 * primary display's lower-left corner, y growing upward, in root pixels.
 */
struct ScreenInfo {
    std::optional<quint32> displayId; ///< absent when the platform gives the screen no identifier
    QString name;
    QRectF frame;
    double scaleFactor = 1.0;
};

/** The connected screens and their change notifications. Main thread only. */
class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    /** Screens in a stable order (primary first); empty when none can be read. */
    virtual std::vector<ScreenInfo> screens() = 0;
    /**
     * Called on the main thread for every screen-configuration notification,
     * including intermediate states of one change. An empty function unsubscribes.
     */
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

} // namespace pellory
