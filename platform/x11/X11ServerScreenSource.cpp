/*
 * Reads the monitors, their identities and the desktop's scale from the X server once, and answers
 * later calls from the kept result. screens() calls read(), which connects if no open connection
 * was handed in and then works in batches: it sends a group of requests, keeps their cookies, and
 * collects the replies that the next group depends on. Atoms and the RandR extension come first,
 * then the monitor list and the settings owner, then names, outputs and settings. Each cookie has
 * to be collected or discarded, or its reply stays queued in the connection. The raw screens
 * finally go through ScreenLayout::describe.
 */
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
// Property lengths are requested in 4-byte units, so this allows 4 MiB.
constexpr uint32_t wholeProperty = 0x100000; // in 32-bit units; far more than any resource text

// edid[i] belongs to edidNames[i]. XCB_ATOM_NONE marks a name the server does not know or a
// request that failed.
struct Atoms {
    std::array<xcb_atom_t, edidNames.size()> edid{};
    xcb_atom_t settingsSelection = XCB_ATOM_NONE;
    xcb_atom_t settings = XCB_ATOM_NONE;
};

struct AtomCookies {
    std::array<xcb_intern_atom_cookie_t, edidNames.size()> edid{};
    xcb_intern_atom_cookie_t settingsSelection{};
    xcb_intern_atom_cookie_t settings{};
};

xcb_intern_atom_cookie_t intern(xcb_connection_t* c, const char* name, bool onlyIfExists) {
    return xcb_intern_atom(c, onlyIfExists, uint16_t(std::strlen(name)), name);
}

xcb_atom_t atomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Sends the requests without waiting; atomsOf collects the replies, so all the names share one
// round trip. The EDID names are looked up without being created, because a name the server has
// never seen cannot be a property of any output.
AtomCookies internAtoms(xcb_connection_t* c) {
    AtomCookies cookies;
    for (size_t i = 0; i < edidNames.size(); ++i)
        cookies.edid[i] = intern(c, edidNames[i], true);
    // The suffix is the screen number: S0 matches the first X screen, which read() uses.
    cookies.settingsSelection = intern(c, "_XSETTINGS_S0", false);
    cookies.settings = intern(c, "_XSETTINGS_SETTINGS", false);
    return cookies;
}

Atoms atomsOf(xcb_connection_t* c, const AtomCookies& cookies) {
    Atoms atoms;
    for (size_t i = 0; i < edidNames.size(); ++i)
        atoms.edid[i] = atomOf(c, cookies.edid[i]);
    atoms.settingsSelection = atomOf(c, cookies.settingsSelection);
    atoms.settings = atomOf(c, cookies.settings);
    return atoms;
}

// Collects a reply as a copy that outlives it. A failed request, a missing property (format 0) and
// data that is not made of bytes all give an empty array.
QByteArray propertyBytes(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

/** Qt's scale for the desktop's font resolution: the XSETTINGS manager's, else the resource's. */
double scaleFrom(std::optional<int> managedDpi, const QByteArray& resources) {
    // The resource text is parsed only when the manager gave no value. A managed value of 0 still
    // counts as given and leads to 1.0 below, not to the resource's value.
    const std::optional<int> dpi = managedDpi ? managedDpi : XftDpi::fromResources(resources);
    // 144 dpi gives 1.5 and 96 gives 1.0; a missing, zero or negative value also gives 1.0.
    return dpi && *dpi > 0 ? double(*dpi) / qtBaseDpi : 1.0;
}

/** One of a monitor's outputs: its state, and its EDID under each name, asked together. */
struct PendingOutput {
    xcb_randr_get_output_info_cookie_t info{};
    // An entry stays empty when its name has no atom, so no request was sent and there is no reply
    // to collect.
    std::array<std::optional<xcb_randr_get_output_property_cookie_t>, edidNames.size()> edid;
};

struct PendingMonitor {
    RawScreen screen;
    xcb_get_atom_name_cookie_t name{};
    std::vector<PendingOutput> outputs;
};

PendingOutput askOutput(xcb_connection_t* c, xcb_randr_output_t output, xcb_timestamp_t timestamp,
                        const Atoms& atoms) {
    PendingOutput pending;
    pending.info = xcb_randr_get_output_info(c, output, timestamp);
    for (size_t i = 0; i < edidNames.size(); ++i) {
        // The length of 100 is in 4-byte units: 400 bytes, room for the 128-byte base block and
        // two extension blocks.
        if (atoms.edid[i] != XCB_ATOM_NONE)
            pending.edid[i] = xcb_randr_get_output_property(c, output, atoms.edid[i], XCB_ATOM_ANY, 0, 100, 0, 0);
    }
    return pending;
}

/**
 * The EDID of the first of the monitor's outputs that is connected and lit, as Qt picks the one
 * it reads, under the first name that output carries. Every output's EDID was asked along with
 * its state, which saves a round trip; the others' are dropped.
 */
QByteArray litOutputEdid(xcb_connection_t* c, const PendingMonitor& monitor) {
    QByteArray edid;
    bool found = false;
    for (const PendingOutput& output : monitor.outputs) {
        XcbReply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(c, output.info, nullptr));
        // With outputs A unplugged, B lit and C lit, B is chosen; found then keeps C from counting
        // as lit, even if B carries no EDID.
        const bool lit =
            !found && info && info->connection == XCB_RANDR_CONNECTION_CONNECTED && info->crtc != XCB_NONE;
        found = found || lit;
        for (const auto& cookie : output.edid) {
            if (!cookie)
                continue;
            if (!lit) {
                // Tells xcb to drop the reply whenever it arrives, without waiting for it.
                xcb_discard_reply(c, cookie->sequence);
                continue;
            }
            XcbReply<xcb_randr_get_output_property_reply_t> reply(
                xcb_randr_get_output_property_reply(c, *cookie, nullptr));
            // Replies under later names are still collected, but the first non-empty one wins. At
            // format 8, num_items is a count of bytes.
            if (edid.isEmpty() && reply && reply->type == XCB_ATOM_INTEGER && reply->format == 8)
                edid = QByteArray(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(reply.get())),
                                  int(reply->num_items));
        }
    }
    return edid;
}

void discardErrors(xcb_connection_t* c) {
    // Unchecked requests whose replies were wanted report errors as null
    // replies; anything queued besides is of no interest to a one-off read.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c))
        std::free(event);
}

} // namespace

X11ServerScreenSource::X11ServerScreenSource(QByteArray display) : m_display(std::move(display)) {}

X11ServerScreenSource::X11ServerScreenSource(XcbConnectionPtr connection) : m_connection(std::move(connection)) {}

X11ServerScreenSource::~X11ServerScreenSource() = default;

// Any non-empty value counts, even one that would leave the scale as it is: the values are not
// interpreted.
bool X11ServerScreenSource::describesQtScreens() {
    static const char* const scaling[] = {
        "QT_SCALE_FACTOR",          "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
        "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_USE_PHYSICAL_DPI",  "QT_SCALE_FACTOR_ROUNDING_POLICY",
        "QT_DPI_ADJUSTMENT_POLICY", "QT_FONT_DPI",             "QT_DEVICE_PIXEL_RATIO"};
    for (const char* name : scaling) {
        if (!qEnvironmentVariableIsEmpty(name))
            return false;
    }
    return true;
}

// A failed read is kept too, as an empty list, so the server is not asked again after an error.
std::vector<ScreenInfo> X11ServerScreenSource::screens() {
    if (!m_read)
        m_read = read();
    return *m_read;
}

std::vector<ScreenInfo> X11ServerScreenSource::read() {
    if (!m_connection)
        m_connection.reset(xcb_connect(m_display.isEmpty() ? nullptr : m_display.constData(), nullptr));
    xcb_connection_t* c = m_connection.get();
    // A failed xcb_connect yields an object in an error state, not null, so this test covers both
    // a fresh connection and one handed in.
    if (xcb_connection_has_error(c))
        return {};
    // Qt's screens live on the first X screen.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return {};
    const xcb_window_t root = screen->root;

    // Three round trips, each carrying every request whose inputs are known by then.
    xcb_prefetch_extension_data(c, &xcb_randr_id);
    const AtomCookies atomCookies = internAtoms(c);
    const auto resourcesCookie =
        xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, wholeProperty);
    // Waits for the first round trip. The prefetch above lets this answer travel with the atoms;
    // the data belongs to the connection and must not be freed.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    const Atoms atoms = atomsOf(c, atomCookies);
    if (!randr || !randr->present) {
        // The atom replies are already in, so this is the one request still outstanding.
        xcb_discard_reply(c, resourcesCookie.sequence);
        return {};
    }

    // Monitors exist from RandR 1.5 on. The list is requested without waiting for the version; an
    // older server answers it with an error, which arrives as a null reply.
    const auto versionCookie = xcb_randr_query_version(c, 1, 5);
    const auto monitorsCookie = xcb_randr_get_monitors(c, root, 1);
    std::optional<xcb_get_selection_owner_cookie_t> ownerCookie;
    if (atoms.settingsSelection != XCB_ATOM_NONE)
        ownerCookie = xcb_get_selection_owner(c, atoms.settingsSelection);
    const QByteArray resources = propertyBytes(c, resourcesCookie);
    XcbReply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(c, versionCookie, nullptr));
    XcbReply<xcb_randr_get_monitors_reply_t> monitors(xcb_randr_get_monitors_reply(c, monitorsCookie, nullptr));
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        ownerCookie ? xcb_get_selection_owner_reply(c, *ownerCookie, nullptr) : nullptr);
    // 1.4 fails this test, while 1.5 and 2.0 pass.
    const bool hasMonitors = version && (version->major_version > 1 || version->minor_version >= 5);
    if (!hasMonitors || !monitors) {
        discardErrors(c);
        return {};
    }

    // Everything in the third round trip is sent before the first of its replies is awaited below,
    // so more monitors do not mean more round trips.
    std::vector<PendingMonitor> pending;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* info = it.data;
        PendingMonitor monitor;
        monitor.screen.nativeGeometry = QRect(info->x, info->y, info->width, info->height);
        monitor.screen.isPrimary = info->primary != 0;
        monitor.name = xcb_get_atom_name(c, info->name);
        const xcb_randr_output_t* outputs = xcb_randr_monitor_info_outputs(info);
        for (int i = 0; i < xcb_randr_monitor_info_outputs_length(info); ++i)
            monitor.outputs.push_back(askOutput(c, outputs[i], monitors->timestamp, atoms));
        pending.push_back(std::move(monitor));
    }
    std::optional<xcb_get_property_cookie_t> settingsCookie;
    // The settings are a property of the window that owns the selection, and their type is the
    // same atom as their name. Without an owner the scale comes from the resource text.
    if (owner && owner->owner != XCB_WINDOW_NONE && atoms.settings != XCB_ATOM_NONE)
        settingsCookie = xcb_get_property(c, 0, owner->owner, atoms.settings, atoms.settings, 0, wholeProperty);
    for (PendingMonitor& monitor : pending) {
        XcbReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, monitor.name, nullptr));
        if (name)
            monitor.screen.outputName = QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                                          xcb_get_atom_name_name_length(name.get()));
    }
    const double scale = scaleFrom(
        settingsCookie ? XftDpi::fromXSettings(propertyBytes(c, *settingsCookie)) : std::nullopt, resources);

    std::vector<RawScreen> raw;
    for (PendingMonitor& monitor : pending) {
        // Without a readable EDID the three identity fields keep their defaults and the screen is
        // still listed.
        if (const std::optional<EdidIdentity> identity = parseEdidIdentity(litOutputEdid(c, monitor))) {
            monitor.screen.manufacturer = identity->manufacturer;
            monitor.screen.model = identity->model;
            monitor.screen.serialNumber = identity->serialNumber;
        }
        // The font resolution is one value for the whole desktop, so all monitors get the same
        // ratio.
        monitor.screen.devicePixelRatio = scale;
        raw.push_back(monitor.screen);
    }
    discardErrors(c);
    return ScreenLayout::describe(std::move(raw));
}

} // namespace pellory
