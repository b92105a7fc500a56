#pragma once

#include "platform/ScreenSource.h"

#include <QDBusConnection>
#include <memory>

namespace pellory {

class DisplayConfigListener;

/**
 * The monitors of the GNOME session, from org.gnome.Mutter.DisplayConfig on
 * the session bus: logical monitors in Mutter's stage coordinates (the unit of
 * window frames), each with the identity of the monitor it shows. Its
 * MonitorsChanged signal reaches the change handler. Without Mutter on the bus
 * it reports no screens. Main thread only.
 */
class GnomeScreenSource : public ScreenSource {
public:
    explicit GnomeScreenSource(QDBusConnection bus = QDBusConnection::sessionBus());
    ~GnomeScreenSource() override;
    GnomeScreenSource(const GnomeScreenSource&) = delete;
    GnomeScreenSource& operator=(const GnomeScreenSource&) = delete;

    std::vector<ScreenInfo> screens() override;
    void setChangeHandler(std::function<void()> handler) override;

private:
    QDBusConnection m_bus;
    std::unique_ptr<DisplayConfigListener> m_listener;
};

} // namespace pellory
