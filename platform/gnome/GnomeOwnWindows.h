#pragma once

#include "platform/OwnWindows.h"

namespace pellory {

class GnomeShellChannel;

/**
 * Pellory's own windows on GNOME: the pointer and the panel's place come from
 * Pellory's Shell extension, which finds the window among the calling
 * process's own by its title.
 */
class GnomeOwnWindows : public OwnWindows {
public:
    /** `channel` must outlive this object. */
    explicit GnomeOwnWindows(GnomeShellChannel& channel) : m_channel(channel) {}

    std::optional<QPoint> pointerPosition() override;
    bool placeOwnWindow(const QString& title, QPoint topLeft) override;

private:
    GnomeShellChannel& m_channel;
};

} // namespace pellory
