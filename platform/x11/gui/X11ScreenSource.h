#pragma once

#include "platform/ScreenSource.h"

#include <QObject>
#include <memory>

class QScreen;

namespace pellory {

class X11MonitorReader;

/**
 * The connected screens in root pixels: the X server's RandR monitors (outputs
 * and user-defined monitors) with the EDID identity and scale Qt knows for
 * them, else QGuiApplication's screens alone. Needs a QGuiApplication; without
 * one it reports no screens and no changes.
 */
class X11ScreenSource : public ScreenSource {
public:
    X11ScreenSource();
    ~X11ScreenSource() override;
    X11ScreenSource(const X11ScreenSource&) = delete;
    X11ScreenSource& operator=(const X11ScreenSource&) = delete;

    std::vector<ScreenInfo> screens() override;
    void setChangeHandler(std::function<void()> handler) override;

private:
    void watchScreen(QScreen* screen);
    void notify();

    std::unique_ptr<QObject> m_context; ///< owns every connection; gone with us
    std::unique_ptr<X11MonitorReader> m_monitors;
    std::function<void()> m_handler;
};

} // namespace pellory
