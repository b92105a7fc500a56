#pragma once

#include "platform/ScreenSource.h"
#include "platform/x11/X11DisplayProbe.h"

#include <QByteArray>
#include <memory>
#include <optional>

namespace pellory {

/**
 * The connected screens read straight from the X server on a connection of
 * its own, for a command that runs without Qt's GUI (whose start-up costs more
 * than the command's work): the RandR monitors, each monitor's identity from
 * its first lit output's EDID, and the scale factor that Qt derives from the
 * desktop's font resolution, in as few round trips as their order allows.
 * Reads what X11ScreenSource reads through Qt, as long as no Qt variable sets
 * the scale (see describesQtScreens). A command asks several times and expects
 * no change meanwhile: the server is read once and its answer kept, and no
 * changes are reported.
 */
class X11ServerScreenSource : public ScreenSource {
public:
    /** `display` as for xcb_connect, empty means $DISPLAY. */
    explicit X11ServerScreenSource(QByteArray display = {});
    /** Reads over `connection`, already open (as openX11Display leaves it). */
    explicit X11ServerScreenSource(XcbConnectionPtr connection);
    ~X11ServerScreenSource() override;
    X11ServerScreenSource(const X11ServerScreenSource&) = delete;
    X11ServerScreenSource& operator=(const X11ServerScreenSource&) = delete;

    std::vector<ScreenInfo> screens() override;
    void setChangeHandler(std::function<void()>) override {}

    /** False when a variable of this process's environment changes the scale Qt gives its screens. */
    static bool describesQtScreens();

private:
    std::vector<ScreenInfo> read();

    QByteArray m_display;
    std::optional<std::vector<ScreenInfo>> m_read;
    XcbConnectionPtr m_connection;
};

} // namespace pellory
