#include "platform/x11/X11ServerScreenSource.h"

#include "platform/EdidIdentity.h"
#include "platform/ScreenLayout.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/XftDpi.h"

#include <array>
#include <cstring>
#include <xcb/randr.h>

namespace pellory {

namespace {

// Qt reads a monitor's EDID under the first of these names that its output carries.
constexpr std::array edidNames{"EDID", "EDID_DATA", "XFree86_DDC_EDID1_RAWDATA"};
constexpr int qtBaseDpi = 96;
constexpr uint32_t wholeProperty = 0x100000; // in 32-bit units; far more than any resource text

struct Atoms {
    std::array<xcb_atom_t, edidNames.size()> edid{};
    xcb_atom_t settingsSelection = XCB_ATOM_NONE;
    xcb_atom_t settings = XCB_ATOM_NONE;
};

xcb_intern_atom_cookie_t intern(xcb_connection_t* c, const char* name, bool onlyIfExists) {
    return xcb_intern_atom(c, onlyIfExists, uint16_t(std::strlen(name)), name);
}

xcb_atom_t atomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Atoms internAtoms(xcb_connection_t* c) {
    std::array<xcb_intern_atom_cookie_t, edidNames.size()> edid{};
    for (size_t i = 0; i < edidNames.size(); ++i)
        edid[i] = intern(c, edidNames[i], true);
    const auto selection = intern(c, "_XSETTINGS_S0", false);
    const auto settings = intern(c, "_XSETTINGS_SETTINGS", false);
    Atoms atoms;
    for (size_t i = 0; i < edidNames.size(); ++i)
        atoms.edid[i] = atomOf(c, edid[i]);
    atoms.settingsSelection = atomOf(c, selection);
    atoms.settings = atomOf(c, settings);
    return atoms;
}

QByteArray propertyBytes(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

/** The desktop's font resolution as Qt settles it: the XSETTINGS manager's, else the resource's. */
int forcedDpi(xcb_connection_t* c, const Atoms& atoms, xcb_get_property_cookie_t resourcesCookie) {
    std::optional<xcb_get_selection_owner_cookie_t> ownerCookie;
    if (atoms.settingsSelection != XCB_ATOM_NONE)
        ownerCookie = xcb_get_selection_owner(c, atoms.settingsSelection);
    std::optional<int> dpi = XftDpi::fromResources(propertyBytes(c, resourcesCookie));
    if (ownerCookie) {
        XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(c, *ownerCookie, nullptr));
        if (owner && owner->owner != XCB_WINDOW_NONE && atoms.settings != XCB_ATOM_NONE) {
            const auto cookie =
                xcb_get_property(c, 0, owner->owner, atoms.settings, atoms.settings, 0, wholeProperty);
            if (const std::optional<int> managed = XftDpi::fromXSettings(propertyBytes(c, cookie)))
                dpi = managed;
        }
    }
    return dpi.value_or(0);
}

struct PendingMonitor {
    RawScreen screen;
    xcb_get_atom_name_cookie_t name;
    std::vector<xcb_randr_get_output_info_cookie_t> outputs;
    std::vector<xcb_randr_output_t> outputIds;
};

/** The first of the monitor's outputs that is connected and lit, as Qt picks the one it reads. */
std::optional<xcb_randr_output_t> firstLitOutput(xcb_connection_t* c, PendingMonitor& monitor) {
    std::optional<xcb_randr_output_t> first;
    for (size_t i = 0; i < monitor.outputs.size(); ++i) {
        XcbReply<xcb_randr_get_output_info_reply_t> info(
            xcb_randr_get_output_info_reply(c, monitor.outputs[i], nullptr));
        if (!first && info && info->connection == XCB_RANDR_CONNECTION_CONNECTED && info->crtc != XCB_NONE)
            first = monitor.outputIds[i];
    }
    return first;
}

QByteArray edidOf(xcb_connection_t* c, xcb_randr_output_t output, const Atoms& atoms) {
    std::array<std::optional<xcb_randr_get_output_property_cookie_t>, edidNames.size()> cookies;
    for (size_t i = 0; i < edidNames.size(); ++i) {
        if (atoms.edid[i] != XCB_ATOM_NONE)
            cookies[i] = xcb_randr_get_output_property(c, output, atoms.edid[i], XCB_ATOM_ANY, 0, 100, 0, 0);
    }
    QByteArray edid;
    for (const auto& cookie : cookies) {
        if (!cookie)
            continue;
        XcbReply<xcb_randr_get_output_property_reply_t> reply(
            xcb_randr_get_output_property_reply(c, *cookie, nullptr));
        if (edid.isEmpty() && reply && reply->type == XCB_ATOM_INTEGER && reply->format == 8)
            edid = QByteArray(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(reply.get())),
                              int(reply->num_items));
    }
    return edid;
}

} // namespace

X11ServerScreenSource::X11ServerScreenSource(QByteArray display) : m_display(std::move(display)) {}

X11ServerScreenSource::~X11ServerScreenSource() = default;

bool X11ServerScreenSource::describesQtScreens(const QProcessEnvironment& environment) {
    static const char* const scaling[] = {
        "QT_SCALE_FACTOR",          "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
        "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_USE_PHYSICAL_DPI",  "QT_SCALE_FACTOR_ROUNDING_POLICY",
        "QT_DPI_ADJUSTMENT_POLICY", "QT_FONT_DPI",             "QT_DEVICE_PIXEL_RATIO"};
    for (const char* name : scaling) {
        if (!environment.value(QString::fromLatin1(name)).isEmpty())
            return false;
    }
    return true;
}

std::vector<ScreenInfo> X11ServerScreenSource::screens() {
    if (!m_read)
        m_read = read();
    return *m_read;
}

std::vector<ScreenInfo> X11ServerScreenSource::read() {
    if (!m_connection || !m_connection->isValid())
        m_connection = std::make_unique<X11Connection>(m_display.isEmpty() ? nullptr : m_display.constData());
    if (!m_connection->isValid() || !m_connection->hasRandrMonitors())
        return {};
    xcb_connection_t* c = m_connection->get();
    // Qt's screens live on the first X screen.
    const xcb_window_t root = rootWindow(c, 0);

    const auto monitorsCookie = xcb_randr_get_monitors(c, root, 1);
    const auto resourcesCookie =
        xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, wholeProperty);
    const Atoms atoms = internAtoms(c);
    XcbReply<xcb_randr_get_monitors_reply_t> monitors(xcb_randr_get_monitors_reply(c, monitorsCookie, nullptr));
    if (!monitors) {
        xcb_discard_reply(c, resourcesCookie.sequence);
        return {};
    }

    std::vector<PendingMonitor> pending;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* info = it.data;
        PendingMonitor monitor;
        monitor.screen.nativeGeometry = QRect(info->x, info->y, info->width, info->height);
        monitor.screen.isPrimary = info->primary != 0;
        monitor.name = xcb_get_atom_name(c, info->name);
        const xcb_randr_output_t* outputs = xcb_randr_monitor_info_outputs(info);
        for (int i = 0; i < xcb_randr_monitor_info_outputs_length(info); ++i) {
            monitor.outputIds.push_back(outputs[i]);
            monitor.outputs.push_back(xcb_randr_get_output_info(c, outputs[i], monitors->timestamp));
        }
        pending.push_back(std::move(monitor));
    }
    const double scale = [&] {
        const int dpi = forcedDpi(c, atoms, resourcesCookie);
        return dpi > 0 ? double(dpi) / qtBaseDpi : 1.0;
    }();

    std::vector<RawScreen> raw;
    for (PendingMonitor& monitor : pending) {
        XcbReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, monitor.name, nullptr));
        if (name)
            monitor.screen.outputName = QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                                          xcb_get_atom_name_name_length(name.get()));
        if (const std::optional<xcb_randr_output_t> output = firstLitOutput(c, monitor)) {
            if (const std::optional<EdidIdentity> identity = parseEdidIdentity(edidOf(c, *output, atoms))) {
                monitor.screen.manufacturer = identity->manufacturer;
                monitor.screen.model = identity->model;
                monitor.screen.serialNumber = identity->serialNumber;
            }
        }
        monitor.screen.devicePixelRatio = scale;
        raw.push_back(monitor.screen);
    }
    m_connection->drainErrors();
    return ScreenLayout::describe(std::move(raw));
}

} // namespace pellory
