#pragma once

#include "platform/OwnWindows.h"

#include <memory>

namespace pellory {

class GnomeShellChannel;
class PanelRequestReceiver;

/**
 * Pellory's own windows on GNOME: the pointer and the panel's place come from
 * Pellory's Shell extension, which finds the window among the calling
 * process's own by its title; the extension's top-bar button stands in for
 * the tray icon GNOME does not show.
 */
class GnomeOwnWindows : public OwnWindows {
public:
    /** `channel` must outlive this object. */
    explicit GnomeOwnWindows(GnomeShellChannel& channel);
    ~GnomeOwnWindows() override;

    std::optional<QPoint> pointerPosition() override;
    bool placeOwnWindow(const QString& title, QPoint topLeft) override;
    /**
     * Asks the extension for its top-bar button and answers its clicks, which
     * count only when the extension's current owner sent them. Each time the
     * extension starts (enabled while Pellory runs) it is asked again.
     */
    bool offerPanelButton(std::function<void(QPoint)> clicked, std::function<void()> appearedLater = {}) override;

private:
    bool askForButton();

    GnomeShellChannel& m_channel;
    std::unique_ptr<PanelRequestReceiver> m_receiver;
};

} // namespace pellory
