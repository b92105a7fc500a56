/*
 * Asks the X server about windows, properties and the pointer over a connection of its own, and
 * blocks for each reply. The property readers go through windowList(), which turns a 32-bit
 * property into a vector and gives an empty one on failure, so callers need only handle missing
 * values. createOwnWindow() adds a window to the screen and polls with waitUntil() until the
 * window manager lists it.
 */
#include "XProbe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>

namespace pellory::test {

namespace {

// xcb allocates replies with malloc, so they must go to free, not delete. A null reply is held as
// an empty pointer.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> own(T* p) {
    return Reply<T>(p, &std::free);
}

} // namespace

// xcb_connect reports failure through an error state, not a null pointer. m_root then stays 0.
XProbe::XProbe() : m_c(xcb_connect(nullptr, nullptr)) {
    if (!xcb_connection_has_error(m_c))
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
}

XProbe::~XProbe() {
    xcb_disconnect(m_c);
}

bool XProbe::isConnected() const {
    return !xcb_connection_has_error(m_c);
}

xcb_atom_t XProbe::atom(const std::string& name) {
    auto reply = own(
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Reads at most 4096 values, since the request counts its length in 32-bit units. Any property
// type is accepted, but a format other than 32 gives an empty list.
std::vector<unsigned> XProbe::windowList(xcb_window_t window, const std::string& property) {
    auto reply = own(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make 3 values.
    return std::vector<unsigned>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

std::vector<unsigned> XProbe::clientList() {
    return windowList(m_root, "_NET_CLIENT_LIST");
}

std::vector<unsigned> XProbe::stackingFrontFirst() {
    auto list = windowList(m_root, "_NET_CLIENT_LIST_STACKING");
    // The property runs from bottom to top.
    std::reverse(list.begin(), list.end());
    return list;
}

unsigned XProbe::activeWindow() {
    const auto list = windowList(m_root, "_NET_ACTIVE_WINDOW");
    return list.empty() ? 0 : list.front();
}

std::optional<unsigned> XProbe::cardinal(unsigned window, const std::string& property) {
    const auto list = windowList(window, property);
    if (list.empty())
        return std::nullopt;
    return list.front();
}

std::optional<QRect> XProbe::outerFrame(unsigned window) {
    auto geometry = own(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
    auto origin = own(
        xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, window, m_root, 0, 0), nullptr));
    if (!geometry || !origin)
        return std::nullopt;
    // The extents come as left, right, top, bottom. A client at (110, 130) sized 800x600 with
    // extents 10, 10, 30, 10 gives (100, 100) sized 820x640.
    auto extents = windowList(window, "_NET_FRAME_EXTENTS");
    // Pads a missing or short property with zeros, so the four reads below stay in bounds.
    extents.resize(4, 0);
    const int left = int(extents[0]), right = int(extents[1]), top = int(extents[2]),
              bottom = int(extents[3]);
    return QRect(origin->dst_x - left, origin->dst_y - top, geometry->width + left + right,
                 geometry->height + top + bottom);
}

QMargins XProbe::frameExtents(unsigned window) {
    auto e = windowList(window, "_NET_FRAME_EXTENTS");
    e.resize(4, 0);
    // QMargins takes left, top, right, bottom, hence the swapped middle indices.
    return QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
}

bool XProbe::hasState(unsigned window, const std::string& state) {
    const auto states = windowList(window, "_NET_WM_STATE");
    return std::find(states.begin(), states.end(), atom(state)) != states.end();
}

bool XProbe::isViewable(unsigned window) {
    auto reply = own(xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

QPoint XProbe::pointer() {
    auto reply = own(xcb_query_pointer_reply(m_c, xcb_query_pointer(m_c, m_root), nullptr));
    return reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
}

unsigned XProbe::createOwnWindow(QRect geometry) {
    const xcb_window_t w = xcb_generate_id(m_c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, int16_t(geometry.x()), int16_t(geometry.y()),
                      uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // The properties are set before mapping, so they are in place when the window manager first
    // handles the window.
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    const char wmClass[] = "pellory-test\0PelloryTest";
    // WM_CLASS is two null-terminated strings, instance then class. sizeof counts both
    // terminators, 25 bytes here, where strlen would stop after the first string.
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    xcb_map_window(m_c, w);
    xcb_flush(m_c);
    waitUntil([&] {
        const auto list = stackingFrontFirst();
        return std::find(list.begin(), list.end(), w) != list.end();
    });
    return w;
}

void XProbe::destroyWindow(unsigned window) {
    xcb_destroy_window(m_c, window);
    xcb_flush(m_c);
}

// The condition is tested before any sleep, and once more after the deadline, so a change during
// the last sleep still counts.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

} // namespace pellory::test
