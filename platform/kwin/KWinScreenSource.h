#pragma once

#include "platform/ScreenSource.h"

#include <QPoint>
#include <memory>

namespace pellory {

class KWinOutputConnection;

/**
 * The outputs of the KWin session this process runs in (WAYLAND_DISPLAY),
 * read through KWin's own output-device and output-order protocols on a
 * Wayland connection of its own: they carry what Xwayland's screens lack
 * (the EDID, fractional scale, output priority, disabled outputs). Frames are
 * in KWin's logical pixels, the unit of window frames. Without a reachable
 * compositor, or one without these protocols, it reports no screens and no
 * changes. Needs a QCoreApplication; main thread only.
 */
class KWinScreenSource : public ScreenSource {
public:
    KWinScreenSource();
    ~KWinScreenSource() override;
    KWinScreenSource(const KWinScreenSource&) = delete;
    KWinScreenSource& operator=(const KWinScreenSource&) = delete;

    /** False when the compositor could not be reached or lacks the output protocols. */
    bool isAvailable() const;
    /** The enabled outputs, read fresh from the compositor (one round trip). */
    std::vector<ScreenInfo> screens() override;
    /**
     * Called on the main thread once the compositor has finished announcing a change that altered
     * the layout (an output enabled, disabled, moved, rescaled, added or removed).
     */
    void setChangeHandler(std::function<void()> handler) override;
    /**
     * Called on the main thread with the primary output's top-left corner in KWin's logical
     * coordinates whenever the outputs are read or change: window frames are measured from it.
     */
    void setPrimaryOriginListener(std::function<void(QPoint)> listener);

private:
    std::unique_ptr<KWinOutputConnection> d;
};

} // namespace pellory
