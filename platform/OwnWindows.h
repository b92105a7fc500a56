#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

namespace pellory {

/**
 * This process's own windows where the session decides where windows appear.
 * A Wayland client cannot choose its windows' positions nor read the pointer
 * outside them, so the interface asks the compositor; on X11 Qt does both
 * itself. Points are in Qt's global screen coordinates, those of QScreen's
 * geometry. Main thread.
 */
class OwnWindows {
public:
    virtual ~OwnWindows() = default;
    /** Where the pointer is now, or nullopt when this session does not say. */
    virtual std::optional<QPoint> pointerPosition() = 0;
    /**
     * Moves the shown top-level window of this process titled `title` so that its
     * frame's top-left corner is at `topLeft`, keeps it above other windows and out
     * of task lists, and gives it the keyboard. False when nothing was moved: the
     * window was not found, or Qt's own move already places windows here.
     */
    virtual bool placeOwnWindow(const QString& title, QPoint topLeft) = 0;
    /**
     * Shows a button of the session's own (GNOME's top bar shows no tray icons)
     * whose click calls `clicked` on the main thread with the point, in the same
     * coordinates, where the panel should open. False where the session shows
     * none now; where it may show one later (GNOME's extension enabled while
     * Pellory runs), `appearedLater` runs then. The button goes when this object
     * does.
     */
    virtual bool offerPanelButton(std::function<void(QPoint)> /*clicked*/,
                                  std::function<void()> /*appearedLater*/ = {}) {
        return false;
    }
};

} // namespace pellory
