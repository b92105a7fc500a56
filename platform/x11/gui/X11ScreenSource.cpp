#include "platform/x11/gui/X11ScreenSource.h"

#include "platform/ScreenLayout.h"
#include "platform/x11/gui/X11MonitorReader.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace pellory {

namespace {

// Qt keeps a screen's top-left corner in native pixels and divides only its size by the scale
// factor, so multiplying the whole rectangle would misplace every screen right of or below 0,0.
QRect nativeGeometry(const QScreen& screen) {
    const QRect geometry = screen.geometry();
    const double ratio = screen.devicePixelRatio();
    return QRect(geometry.topLeft(), QSize(int(std::lround(geometry.width() * ratio)),
                                           int(std::lround(geometry.height() * ratio))));
}

RawScreen fromQt(const QScreen& screen) {
    RawScreen entry;
    entry.outputName = screen.name();
    entry.manufacturer = screen.manufacturer();
    entry.model = screen.model();
    entry.serialNumber = screen.serialNumber();
    entry.nativeGeometry = nativeGeometry(screen);
    entry.devicePixelRatio = screen.devicePixelRatio();
    entry.isPrimary = &screen == QGuiApplication::primaryScreen();
    return entry;
}

// The server's geometry and primary flag, completed with what Qt read from the monitor's EDID.
RawScreen fromMonitor(const X11Monitor& monitor) {
    RawScreen entry;
    entry.outputName = monitor.name;
    entry.nativeGeometry = monitor.geometry;
    entry.isPrimary = monitor.isPrimary;
    const QScreen* primary = QGuiApplication::primaryScreen();
    entry.devicePixelRatio = primary ? primary->devicePixelRatio() : 1.0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == monitor.name) {
            entry.manufacturer = screen->manufacturer();
            entry.model = screen->model();
            entry.serialNumber = screen->serialNumber();
            entry.devicePixelRatio = screen->devicePixelRatio();
        }
    }
    return entry;
}

} // namespace

X11ScreenSource::X11ScreenSource()
    : m_context(std::make_unique<QObject>()), m_monitors(std::make_unique<X11MonitorReader>()) {
    if (!qGuiApp)
        return;
    m_monitors->setChangeHandler([this] { notify(); });
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, m_context.get(), [this](QScreen* screen) {
        watchScreen(screen);
        notify();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, m_context.get(), [this] { notify(); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, m_context.get(), [this] { notify(); });
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
}

X11ScreenSource::~X11ScreenSource() {
    m_monitors->setChangeHandler({});
}

void X11ScreenSource::watchScreen(QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, m_context.get(), [this] { notify(); });
    // A new scale factor arrives with a new logical DPI, sometimes without a geometry change.
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, m_context.get(), [this] { notify(); });
}

void X11ScreenSource::notify() {
    // A copy: the handler may replace itself while running.
    if (auto handler = m_handler)
        handler();
}

std::vector<ScreenInfo> X11ScreenSource::screens() {
    if (!qGuiApp)
        return {};
    std::vector<RawScreen> raw;
    if (const auto monitors = m_monitors->monitors(); monitors && !monitors->empty()) {
        for (const X11Monitor& monitor : *monitors)
            raw.push_back(fromMonitor(monitor));
    } else {
        for (const QScreen* screen : QGuiApplication::screens())
            raw.push_back(fromQt(*screen));
    }
    return ScreenLayout::describe(std::move(raw));
}

void X11ScreenSource::setChangeHandler(std::function<void()> handler) {
    m_handler = std::move(handler);
}

} // namespace pellory
