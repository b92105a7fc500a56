// pellory-test-client: an X client whose windows carry exactly the properties a
// test asks for. See usage() for the options.
//
// Protocol on standard output (one line each, flushed at once):
//   ready ID...      every window is mapped (minimised or on another desktop:
//                    managed); decimal ids
//   closed ID        a close request was honoured and the window destroyed
//   refused ID       a close request was ignored (--refuse-close)
// The process exits 0 once its last window is gone, 1 when the display is lost.
// With PELLORY_TEST_CLIENT_TRACE set it reports its display and events on stderr.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

namespace {

// Placement of one window. The defaults apply when no --geometry is given, and the field widths
// are those of the X protocol's window creation request.
struct Geometry {
    uint16_t width = 400;
    uint16_t height = 300;
    int16_t x = 100;
    int16_t y = 100;
};

// The parsed command line. parseOptions() fills it, and create() and run() only read it. The
// defaults describe one ordinary window that can be closed.
struct Options {
    int windows = 1;
    std::string instance = "pellory-test-client";
    std::string wmClass = "PelloryTestClient";
    std::string title = "Test window %n";
    bool legacyTitle = false;
    // May be shorter than the number of windows; run() derives the rest from the last entry.
    std::vector<Geometry> geometries;
    // Kept as the raw comma-separated list, which create() splits and turns into atoms.
    std::string type;
    std::vector<std::string> states;
    bool iconic = false;
    // Empty means the property is not set, which leaves the choice to the window manager.
    std::optional<uint32_t> desktop;
    bool setPid = true;
    // Read only while setPid is true, so --no-pid wins over --claim-pid in either order.
    std::optional<uint32_t> claimedPid;
    std::string clientMachine;
    bool refuseClose = false;
    bool deleteProtocol = true;
    std::string gtkApplicationId;
    std::string kdeDesktopFile;
    std::string readyFile;
    // Milliseconds to wait between the first and the second window; zero means no pause.
    unsigned laterWindowsAfterMs = 0;
};

// Goes to stderr because stdout is reserved for the line protocol that tests read.
void usage() {
    std::fputs("usage: pellory-test-client [options]\n"
               "  --windows N               number of windows (default 1)\n"
               "  --class INSTANCE,CLASS    WM_CLASS (default pellory-test-client,PelloryTestClient)\n"
               "  --title TEXT              title, %n is replaced by the window's 1-based number\n"
               "  --legacy-title            set only WM_NAME, not _NET_WM_NAME\n"
               "  --geometry WxH+X+Y        client size and frame position (NorthWest gravity);\n"
               "                            repeat per window, later windows step 40,40 from the last\n"
               "  --type T[,T...]           _NET_WM_WINDOW_TYPE: normal dialog dock desktop toolbar menu\n"
               "                            splash utility notification, or an atom name starting with _\n"
               "  --state S                 initial _NET_WM_STATE: above below skip-taskbar\n"
               "                            maximized fullscreen (repeatable)\n"
               "  --iconic                  start minimised\n"
               "  --desktop N|all           initial _NET_WM_DESKTOP (all: every desktop)\n"
               "  --no-pid                  do not set _NET_WM_PID\n"
               "  --claim-pid N             set _NET_WM_PID to N instead of the real pid\n"
               "  --client-machine NAME     set WM_CLIENT_MACHINE to NAME instead of this host\n"
               "  --refuse-close            ignore WM_DELETE_WINDOW\n"
               "  --no-delete-protocol      do not list WM_DELETE_WINDOW in WM_PROTOCOLS\n"
               "  --gtk-application-id ID   set _GTK_APPLICATION_ID\n"
               "  --kde-desktop-file ID     set _KDE_NET_WM_DESKTOP_FILE\n"
               "  --ready-file PATH         also write the ready line to PATH\n"
               "  --later-windows-after MS  open the windows after the first MS milliseconds later,\n"
               "                            as an app that shows its start window first\n",
               stderr);
}

bool parseGeometry(const char* text, Geometry& out) {
    unsigned w = 0, h = 0;
    int x = 0, y = 0;
    char tail = 0;
    // Exactly four conversions must succeed. The signs belong to %d, so "400x300+100-20" gives x
    // 100 and y -20, while trailing text such as "400x300+100+100z" fills `tail`, makes the count
    // 5 and is refused. `out` is untouched on failure.
    if (std::sscanf(text, "%ux%u%d%d%c", &w, &h, &x, &y, &tail) != 4 || w == 0 || h == 0)
        return false;
    out = {static_cast<uint16_t>(w), static_cast<uint16_t>(h), static_cast<int16_t>(x),
           static_cast<int16_t>(y)};
    return true;
}

// Returns false for an unknown option, a missing value or a malformed one; `o` may then be partly
// filled, and main() stops with the usage text. A repeated option replaces its earlier value,
// except --geometry and --state, which accumulate.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument. The && in the conditions below calls it only after the
        // option name has matched, so `i` does not move for other options. With no argument left
        // it yields null, and the chain ends in the final else.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--windows" && (v = value())) {
            o.windows = std::atoi(v);
            // atoi() yields 0 for text that is not a number, so this refuses that as well.
            if (o.windows < 1)
                return false;
        } else if (arg == "--class" && (v = value())) {
            const std::string s = v;
            // Splits at the first comma, so "a,b,c" gives the instance "a" and the class "b,c".
            const auto comma = s.find(',');
            if (comma == std::string::npos)
                return false;
            o.instance = s.substr(0, comma);
            o.wmClass = s.substr(comma + 1);
        } else if (arg == "--title" && (v = value())) {
            o.title = v;
        } else if (arg == "--legacy-title") {
            o.legacyTitle = true;
        } else if (arg == "--geometry" && (v = value())) {
            Geometry g;
            if (!parseGeometry(v, g))
                return false;
            o.geometries.push_back(g);
        } else if (arg == "--type" && (v = value())) {
            o.type = v;
        } else if (arg == "--state" && (v = value())) {
            o.states.emplace_back(v);
        } else if (arg == "--desktop" && (v = value())) {
            // 0xFFFFFFFF is the value that the window manager hints define for a window shown on
            // every desktop.
            o.desktop = std::string(v) == "all" ? 0xFFFFFFFFu : uint32_t(std::strtoul(v, nullptr, 10));
        } else if (arg == "--iconic") {
            o.iconic = true;
        } else if (arg == "--no-pid") {
            o.setPid = false;
        } else if (arg == "--claim-pid" && (v = value())) {
            o.claimedPid = uint32_t(std::strtoul(v, nullptr, 10));
        } else if (arg == "--client-machine" && (v = value())) {
            o.clientMachine = v;
        } else if (arg == "--refuse-close") {
            o.refuseClose = true;
        } else if (arg == "--no-delete-protocol") {
            o.deleteProtocol = false;
        } else if (arg == "--gtk-application-id" && (v = value())) {
            o.gtkApplicationId = v;
        } else if (arg == "--kde-desktop-file" && (v = value())) {
            o.kdeDesktopFile = v;
        } else if (arg == "--ready-file" && (v = value())) {
            o.readyFile = v;
        } else if (arg == "--later-windows-after" && (v = value())) {
            o.laterWindowsAfterMs = unsigned(std::strtoul(v, nullptr, 10));
        } else {
            return false;
        }
    }
    return true;
}

// Creates the test windows on one X connection and answers their events until none is left. It
// borrows the connection, which main() closes after run() returns.
class Client {
public:
    explicit Client(xcb_connection_t* c)
        : m_c(c), m_screen(xcb_setup_roots_iterator(xcb_get_setup(c)).data) {}

    // Interns a name with a full round trip to the server, creating the atom if it does not exist
    // yet. A failed request gives XCB_ATOM_NONE. Replies are allocated with malloc(), hence the
    // free() deleter.
    xcb_atom_t atom(const std::string& name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.c_str()), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Format 8: the length counts bytes, so embedded NULs are kept, which WM_CLASS relies on.
    void setString(xcb_window_t w, const std::string& property, xcb_atom_t type, const std::string& value) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom(property), type, 8, uint32_t(value.size()),
                            value.data());
    }

    // Format 32: the length counts atoms, not bytes.
    void setAtoms(xcb_window_t w, const std::string& property, const std::vector<xcb_atom_t>& atoms) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom(property), XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.data());
    }

    // Creates window `index` (from 0) and asks for it to be mapped. The properties are set before
    // the map request because a window manager reads them when it starts managing the window.
    // run() must have interned m_deleteWindow first, since it goes into WM_PROTOCOLS here.
    // Requests may still be buffered on return, so the caller has to flush.
    xcb_window_t create(const Options& o, int index, const Geometry& g) {
        static const uint32_t colours[] = {0x3465a4, 0x73d216, 0xf57900, 0xcc0000, 0x75507b, 0xc4a000};
        const xcb_window_t w = xcb_generate_id(m_c);
        // The values must follow the order of the mask bits, lowest first: background, then event
        // mask. Structure events bring the map, reparent and destroy notifications that run()
        // waits for.
        const uint32_t values[] = {colours[index % 6], XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_screen->root, g.x, g.y, g.width, g.height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

        std::string title = o.title;
        // Each "%n" becomes the 1-based number, so "Test window %n" at index 0 reads "Test window
        // 1". The search resumes at the inserted digits, which cannot form another "%n", so the
        // loop ends.
        for (auto pos = title.find("%n"); pos != std::string::npos; pos = title.find("%n", pos))
            title.replace(pos, 2, std::to_string(index + 1));
        setString(w, "WM_NAME", XCB_ATOM_STRING, title);
        if (!o.legacyTitle)
            setString(w, "_NET_WM_NAME", atom("UTF8_STRING"), title);

        // WM_CLASS is two strings, each ended by a NUL that counts towards the length: "a" and "B"
        // make the four bytes a, NUL, B, NUL.
        const std::string wmClass = o.instance + '\0' + o.wmClass + '\0';
        setString(w, "WM_CLASS", XCB_ATOM_STRING, wmClass);

        char host[256] = {};
        // The last byte stays zero, so the name is terminated even if gethostname() cuts it off.
        gethostname(host, sizeof host - 1);
        setString(w, "WM_CLIENT_MACHINE", XCB_ATOM_STRING, o.clientMachine.empty() ? host : o.clientMachine);
        if (o.setPid) {
            const uint32_t pid = o.claimedPid.value_or(uint32_t(getpid()));
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                                &pid);
        }
        if (o.deleteProtocol)
            setAtoms(w, "WM_PROTOCOLS", {m_deleteWindow});

        // Without a user-specified position openbox would place the window itself.
        xcb_size_hints_t size{};
        xcb_icccm_size_hints_set_position(&size, 1, g.x, g.y);
        xcb_icccm_size_hints_set_size(&size, 1, g.width, g.height);
        // With NorthWest gravity the requested position is that of the frame's outer corner, so
        // decorations do not shift the frame away from g.x, g.y.
        xcb_icccm_size_hints_set_win_gravity(&size, XCB_GRAVITY_NORTH_WEST);
        xcb_icccm_set_wm_normal_hints(m_c, w, &size);

        xcb_icccm_wm_hints_t hints{};
        // Declares that the window accepts keyboard focus given by the window manager.
        xcb_icccm_wm_hints_set_input(&hints, 1);
        if (o.iconic)
            xcb_icccm_wm_hints_set_iconic(&hints);
        else
            xcb_icccm_wm_hints_set_normal(&hints);
        xcb_icccm_set_wm_hints(m_c, w, &hints);

        if (!o.type.empty()) {
            std::vector<xcb_atom_t> types;
            size_t begin = 0;
            while (begin <= o.type.size()) {
                // A missing comma gives npos, which min() turns into the end of the text. For
                // "dialog,_X" the first item ends at 6 and becomes _NET_WM_WINDOW_TYPE_DIALOG; the
                // second runs from 7 to 9 and is used as it stands; `begin` is then 10, past the
                // size of 9, and the loop stops.
                const size_t end = std::min(o.type.find(',', begin), o.type.size());
                const std::string item = o.type.substr(begin, end - begin);
                std::string name = item;
                if (item.empty() || item[0] != '_') {
                    name = "_NET_WM_WINDOW_TYPE_";
                    for (char ch : item)
                        name += char(std::toupper(static_cast<unsigned char>(ch)));
                }
                types.push_back(atom(name));
                begin = end + 1;
            }
            setAtoms(w, "_NET_WM_WINDOW_TYPE", types);
        }
        std::vector<xcb_atom_t> states;
        for (const auto& s : o.states) {
            // There is no single maximized state: it is the vertical and the horizontal one
            // together.
            if (s == "maximized") {
                states.push_back(atom("_NET_WM_STATE_MAXIMIZED_VERT"));
                states.push_back(atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
                continue;
            }
            std::string name = "_NET_WM_STATE_";
            // Maps option spelling to atom spelling: "skip-taskbar" becomes
            // _NET_WM_STATE_SKIP_TASKBAR.
            for (char ch : s)
                name += ch == '-' ? '_' : char(std::toupper(static_cast<unsigned char>(ch)));
            states.push_back(atom(name));
        }
        // Writing the property directly works because the window is not mapped yet; for a mapped
        // window the state is changed by a client message to the root window.
        if (!states.empty())
            setAtoms(w, "_NET_WM_STATE", states);
        if (o.desktop)
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32,
                                1, &*o.desktop);
        if (!o.gtkApplicationId.empty())
            setString(w, "_GTK_APPLICATION_ID", atom("UTF8_STRING"), o.gtkApplicationId);
        if (!o.kdeDesktopFile.empty())
            setString(w, "_KDE_NET_WM_DESKTOP_FILE", atom("UTF8_STRING"), o.kdeDesktopFile);

        xcb_map_window(m_c, w);
        return w;
    }

    // Reads the active desktop from the root window. A missing property, or one shorter than the
    // four bytes of a cardinal, counts as desktop 0.
    uint32_t currentDesktop() {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_c,
                                   xcb_get_property(m_c, 0, m_screen->root, atom("_NET_CURRENT_DESKTOP"),
                                                    XCB_ATOM_CARDINAL, 0, 1),
                                   nullptr),
            &std::free);
        if (!reply || xcb_get_property_value_length(reply.get()) < 4)
            return 0;
        return *static_cast<uint32_t*>(xcb_get_property_value(reply.get()));
    }

    // Opens the windows, reports them once they are ready and then serves events. Returns 0 when
    // the last window is gone and 1 when the connection fails; main() uses this as the exit
    // status.
    int run(const Options& o) {
        m_protocols = atom("WM_PROTOCOLS");
        m_deleteWindow = atom("WM_DELETE_WINDOW");
        // Keeps creation order for the ready line, as m_open is a set sorted by id.
        std::vector<xcb_window_t> order;
        for (int i = 0; i < o.windows; ++i) {
            Geometry g = o.geometries.empty() ? Geometry{} : o.geometries.back();
            if (size_t(i) < o.geometries.size()) {
                g = o.geometries[size_t(i)];
            } else {
                // Windows without a geometry of their own step away from the last one given. With
                // one --geometry at 10,20, window 1 lands at 50,60 and window 2 at 90,100. With
                // none, window 0 stays at 100,100 and window 1 moves to 140,140.
                const int step = 40 * (i - int(o.geometries.size()) + (o.geometries.empty() ? 0 : 1));
                g.x = int16_t(g.x + step);
                g.y = int16_t(g.y + step);
            }
            if (i == 1 && o.laterWindowsAfterMs > 0) {
                // Without this flush the first window's map request could sit in the buffer during
                // the whole pause.
                xcb_flush(m_c);
                usleep(useconds_t(o.laterWindowsAfterMs) * 1000);
            }
            const xcb_window_t w = create(o, i, g);
            order.push_back(w);
            m_open.insert(w);
        }
        xcb_flush(m_c);
        if (std::getenv("PELLORY_TEST_CLIENT_TRACE"))
            std::fprintf(stderr, "client %d: display %s, %zu windows mapped\n", int(getpid()),
                         std::getenv("DISPLAY"), m_open.size());

        // Windows that start minimised or on another desktop are managed
        // (reparented into a frame) but never mapped; the others are ready
        // once the manager maps them.
        const bool shown =
            !o.iconic && (!o.desktop || *o.desktop == 0xFFFFFFFFu || *o.desktop == currentDesktop());
        const uint8_t readyEvent = shown ? XCB_MAP_NOTIFY : XCB_REPARENT_NOTIFY;
        // Windows whose ready event is still to come. Erasing an id twice does no harm, so
        // repeated events do not matter.
        std::set<xcb_window_t> pending = m_open;
        // Keeps the ready line to a single one, since windows can be mapped again later, for
        // example after being minimised.
        bool announced = false;
        auto announce = [&] {
            std::string line = "ready";
            for (auto w : order)
                line += ' ' + std::to_string(w);
            line += '\n';
            std::fputs(line.c_str(), stdout);
            // Stdout is fully buffered when it is a pipe, so without a flush the reader would not
            // see the line while the client waits for events.
            std::fflush(stdout);
            if (!o.readyFile.empty()) {
                if (FILE* f = std::fopen(o.readyFile.c_str(), "w")) {
                    std::fputs(line.c_str(), f);
                    std::fclose(f);
                }
            }
            announced = true;
        };

        // Returns null only when the connection has failed, which ends the loop and leads to
        // status 1.
        while (xcb_generic_event_t* raw = xcb_wait_for_event(m_c)) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
            // The top bit marks events sent by another client, as close requests are. It must be
            // masked off for the comparisons to match.
            const uint8_t type = event->response_type & 0x7f;
            if (std::getenv("PELLORY_TEST_CLIENT_TRACE"))
                std::fprintf(stderr, "client %d: event %d\n", int(getpid()), int(event->response_type));
            if (type == readyEvent && !announced) {
                // Both events start with the event window and then the window itself.
                pending.erase(reinterpret_cast<xcb_map_notify_event_t*>(raw)->window);
                if (pending.empty())
                    announce();
            }
            switch (type) {
            case XCB_CLIENT_MESSAGE: {
                auto* msg = reinterpret_cast<xcb_client_message_event_t*>(raw);
                // WM_PROTOCOLS messages carry other requests too, so the first data word has to
                // name WM_DELETE_WINDOW.
                if (msg->type != m_protocols || msg->data.data32[0] != m_deleteWindow)
                    break;
                // A repeated request for a window already closed is dropped, so each id gets at
                // most one "closed" line.
                if (!m_open.count(msg->window))
                    break;
                if (o.refuseClose) {
                    std::printf("refused %u\n", msg->window);
                } else {
                    // The destroy request is flushed before the line is printed, so a reader of
                    // "closed" knows it has left the client. The id is erased at once, and the
                    // destroy notification that follows finds nothing to remove.
                    xcb_destroy_window(m_c, msg->window);
                    xcb_flush(m_c);
                    m_open.erase(msg->window);
                    std::printf("closed %u\n", msg->window);
                }
                std::fflush(stdout);
                if (m_open.empty())
                    return 0;
                break;
            }
            case XCB_DESTROY_NOTIFY:
                // Destroyed from outside (xdotool windowkill, xkill): count it as closed.
                m_open.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(raw)->window);
                // Also reached after the client's own destroy. No "closed" line is printed here,
                // so a window killed from outside shows up only through the exit.
                if (m_open.empty())
                    return 0;
                break;
            default:
                break;
            }
        }
        return 1; // connection lost
    }

private:
    xcb_connection_t* m_c;
    xcb_screen_t* m_screen;
    // Interned by run() before it creates the first window.
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_deleteWindow = XCB_ATOM_NONE;
    // Windows not yet destroyed; once it is empty, run() returns 0.
    std::set<xcb_window_t> m_open;
};

} // namespace

// Exit status 2 means bad options, which keeps them apart from a display failure (1).
int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage();
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even on failure, so the error has to be queried and the
    // object still released.
    if (xcb_connection_has_error(c)) {
        std::fputs("pellory-test-client: cannot open the display\n", stderr);
        xcb_disconnect(c);
        return 1;
    }
    const int status = Client(c).run(options);
    xcb_disconnect(c);
    return status;
}
