/*
 * Decodes the reply of Mutter's GetCurrentState and turns it into the screens that the layout code
 * compares. fromReply() checks the full signature first, then the read helpers walk the nested
 * D-Bus structures in wire order and fill the state. rawScreens() later joins each logical monitor
 * with a physical one by connector name and works out the rectangle it covers in the layout.
 */
#include "platform/gnome/GnomeDisplayConfig.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <cmath>

namespace pellory {

namespace {

struct MonitorSpec {
    QString connector, vendor, product, serial;
};

// The helpers advance the read position inside the argument they are given, so each must take its
// fields in wire order and leave its structure closed for the caller.
void read(const QDBusArgument& a, MonitorSpec& spec) {
    a.beginStructure();
    a >> spec.connector >> spec.vendor >> spec.product >> spec.serial;
    a.endStructure();
}

// (siiddada{sv}): id, width, height, refresh, preferred scale, supported scales, properties.
void readMode(const QDBusArgument& a, QSize& size, bool& current) {
    QString id;
    int width = 0, height = 0;
    double refresh = 0, preferredScale = 0;
    QList<double> scales;
    QVariantMap properties;
    a.beginStructure();
    a >> id >> width >> height >> refresh >> preferredScale >> scales >> properties;
    a.endStructure();
    size = QSize(width, height);
    // A mode without the property yields an invalid variant, which reads as false.
    current = properties.value(QStringLiteral("is-current")).toBool();
}

// ((ssss)a(siiddada{sv})a{sv})
void readMonitor(const QDBusArgument& a, DisplayConfigMonitor& monitor) {
    MonitorSpec spec;
    a.beginStructure();
    read(a, spec);
    a.beginArray();
    while (!a.atEnd()) {
        QSize size;
        bool current = false;
        readMode(a, size, current);
        // With no current mode the field stays empty, and rawScreens() passes over this monitor.
        if (current)
            monitor.currentMode = size;
    }
    a.endArray();
    QVariantMap properties;
    a >> properties;
    a.endStructure();
    monitor.connector = spec.connector;
    monitor.vendor = spec.vendor;
    monitor.product = spec.product;
    monitor.serial = spec.serial;
}

// (iiduba(ssss)a{sv})
void readLogicalMonitor(const QDBusArgument& a, DisplayConfigLogicalMonitor& logical) {
    int x = 0, y = 0;
    a.beginStructure();
    a >> x >> y >> logical.scale >> logical.transform >> logical.primary;
    a.beginArray();
    while (!a.atEnd()) {
        MonitorSpec spec;
        read(a, spec);
        logical.connectors << spec.connector;
    }
    a.endArray();
    QVariantMap properties;
    a >> properties;
    a.endStructure();
    logical.position = QPoint(x, y);
}

// Mutter says "unknown" where the EDID says nothing.
QString known(const QString& value) {
    // Clearing the word lets ScreenLayout::describe() see a missing identity: three cleared fields
    // make it fall back to the output name, where three times "unknown" would count as a real
    // identity.
    return value.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0 ? QString() : value;
}

} // namespace

std::optional<DisplayConfigState> DisplayConfigState::fromReply(const QDBusMessage& reply) {
    const QVariantList args = reply.arguments();
    // The helpers check no types themselves, so a reply of another shape must be turned away
    // before the first read.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String(
            "ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}") || args.size() != 4)
        return std::nullopt;
    DisplayConfigState state;
    const QDBusArgument monitors = args.at(1).value<QDBusArgument>();
    monitors.beginArray();
    while (!monitors.atEnd()) {
        DisplayConfigMonitor monitor;
        readMonitor(monitors, monitor);
        state.monitors.push_back(std::move(monitor));
    }
    monitors.endArray();
    const QDBusArgument logicals = args.at(2).value<QDBusArgument>();
    logicals.beginArray();
    while (!logicals.atEnd()) {
        DisplayConfigLogicalMonitor logical;
        readLogicalMonitor(logicals, logical);
        state.logicalMonitors.push_back(std::move(logical));
    }
    logicals.endArray();
    QVariantMap properties;
    // The map may come still packed as a D-Bus argument or already unpacked by Qt.
    if (args.at(3).canConvert<QDBusArgument>())
        args.at(3).value<QDBusArgument>() >> properties;
    else
        properties = args.at(3).toMap();
    // A missing property reads as 0, which leaves the default, physical.
    if (properties.value(QStringLiteral("layout-mode")).toUInt() == quint32(LayoutMode::logical))
        state.layoutMode = LayoutMode::logical;
    return state;
}

std::vector<RawScreen> DisplayConfigState::rawScreens() const {
    std::vector<RawScreen> screens;
    for (const DisplayConfigLogicalMonitor& logical : logicalMonitors) {
        const DisplayConfigMonitor* shown = nullptr;
        for (const QString& connector : logical.connectors) {
            for (const DisplayConfigMonitor& monitor : monitors) {
                // Connectors are tried in the listed order, and one that is off gives way to the
                // next; mirrored monitors thus yield one screen.
                if (monitor.connector == connector && monitor.currentMode) {
                    shown = &monitor;
                    break;
                }
            }
            if (shown)
                break;
        }
        if (!shown)
            continue;
        QSize size = *shown->currentMode;
        // Turn first, then scale: 3840x2160 with transform 1 and scale 2 becomes 2160x3840, then
        // 1080x1920 in the logical layout; the physical layout keeps 2160x3840.
        if (logical.transform % 2 == 1)
            size.transpose();
        // In the logical layout a monitor covers its pixels divided by its scale;
        // in the physical one, its pixels.
        if (layoutMode == LayoutMode::logical && logical.scale > 0)
            size = QSize(int(std::lround(size.width() / logical.scale)),
                         int(std::lround(size.height() / logical.scale)));
        RawScreen screen;
        screen.outputName = shown->connector;
        screen.manufacturer = known(shown->vendor);
        screen.model = known(shown->product);
        screen.serialNumber = known(shown->serial);
        screen.nativeGeometry = QRect(logical.position, size);
        screen.devicePixelRatio = logical.scale;
        screen.isPrimary = logical.primary;
        screens.push_back(std::move(screen));
    }
    return screens;
}

} // namespace pellory
