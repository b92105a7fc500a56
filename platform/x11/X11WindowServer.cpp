#include "platform/x11/X11WindowServer.h"

#include "platform/ProcessLiveness.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowCommands.h"
#include "platform/x11/X11WindowReader.h"

#include <QHash>
#include <algorithm>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace pellory {

namespace {

using R = X11WindowReader;
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
// What naming a window's application needs (see applicationsOfLocked).
constexpr unsigned kApplicationFields = R::Pid | R::Class | R::Type | R::State | R::Identity;
// How long placing windows waits for the manager to have moved them.
constexpr auto kPlacementBound = std::chrono::milliseconds(3000);

// The window's type: the first one listed that this backend knows (clients may
// list types of their own first, in order of preference); normal when none.
xcb_atom_t primaryType(const X11WindowInfo& w, const X11Atoms& a) {
    const xcb_atom_t known[] = {
        a._NET_WM_WINDOW_TYPE_NORMAL,  a._NET_WM_WINDOW_TYPE_DIALOG,       a._NET_WM_WINDOW_TYPE_DOCK,
        a._NET_WM_WINDOW_TYPE_DESKTOP, a._NET_WM_WINDOW_TYPE_TOOLBAR,      a._NET_WM_WINDOW_TYPE_MENU,
        a._NET_WM_WINDOW_TYPE_SPLASH,  a._NET_WM_WINDOW_TYPE_NOTIFICATION, a._NET_WM_WINDOW_TYPE_UTILITY};
    for (xcb_atom_t type : w.types) {
        if (std::find(std::begin(known), std::end(known), type) != std::end(known))
            return type;
    }
    return a._NET_WM_WINDOW_TYPE_NORMAL;
}

// Dock, desktop, toolbar, menu, splash and notification windows do not make
// their owner an application the user works in.
bool isAuxiliaryType(const X11WindowInfo& w, const X11Atoms& a) {
    const xcb_atom_t type = primaryType(w, a);
    return type != a._NET_WM_WINDOW_TYPE_NORMAL && type != a._NET_WM_WINDOW_TYPE_DIALOG &&
           type != a._NET_WM_WINDOW_TYPE_UTILITY;
}

bool isRegularWindow(const X11WindowInfo& w, const X11Atoms& a) {
    return !isAuxiliaryType(w, a) && !w.hasState(a._NET_WM_STATE_SKIP_TASKBAR);
}

// Layer 0 is where ordinary windows live; the numbers of the other layers only
// need to differ from 0 (they follow the original platform's levels loosely).
int layerOf(const X11WindowInfo& w, const X11Atoms& a) {
    const xcb_atom_t type = primaryType(w, a);
    if (type == a._NET_WM_WINDOW_TYPE_DOCK)
        return 20;
    if (type == a._NET_WM_WINDOW_TYPE_NOTIFICATION)
        return 23;
    if (w.hasState(a._NET_WM_STATE_BELOW))
        return -1;
    if (w.hasState(a._NET_WM_STATE_ABOVE))
        return 3;
    return type == a._NET_WM_WINDOW_TYPE_NORMAL || type == a._NET_WM_WINDOW_TYPE_DIALOG ? 0 : 8;
}

// What the window tells about its application: read with the Class, Identity and Pid fields.
WindowOwnerHints ownerHints(const X11WindowInfo& w) {
    WindowOwnerHints hints;
    for (const QString& declared : {w.gtkApplicationId, w.kdeDesktopFile}) {
        if (!declared.isEmpty())
            hints.declaredIds.push_back(declared);
    }
    hints.wmClass = w.windowClass;
    hints.wmInstance = w.instance;
    if (w.pid)
        hints.pid = ProcessId(*w.pid);
    return hints;
}

QRectF relativeTo(const QRect& frame, QPoint origin) {
    return QRectF(frame.translated(-origin));
}

} // namespace

X11WindowServer::X11WindowServer(AppIdentityResolver& identities, QByteArray display)
    : m_identities(identities), m_display(std::move(display)) {
    std::lock_guard lock(m_mutex);
    connectLocked();
}

X11WindowServer::~X11WindowServer() = default;

bool X11WindowServer::connectLocked() {
    if (m_connection && m_connection->isValid())
        return true;
    m_reader.reset();
    m_connection = std::make_unique<X11Connection>(m_display.isEmpty() ? nullptr : m_display.constData());
    if (!m_connection->isValid())
        return false;
    m_reader = std::make_unique<X11WindowReader>(*m_connection);
    m_supported = m_reader->supportedAtoms();
    return true;
}

bool X11WindowServer::supportsLocked(uint32_t atom) {
    return std::find(m_supported.begin(), m_supported.end(), atom) != m_supported.end();
}

bool X11WindowServer::isTrusted(bool /*prompt: there is nothing to ask the user on X11*/) {
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return false;
    m_supported = m_reader->supportedAtoms();
    const X11Atoms& a = m_connection->atoms();
    return supportsLocked(a._NET_CLIENT_LIST_STACKING) && supportsLocked(a._NET_MOVERESIZE_WINDOW);
}

std::vector<uint32_t> X11WindowServer::stackingFrontFirstLocked() {
    auto stacking = m_reader->readRoot(R::ClientListStacking).clientListStacking;
    if (!stacking)
        return {};
    std::reverse(stacking->begin(), stacking->end());
    return *stacking;
}

std::optional<std::vector<uint32_t>> X11WindowServer::managedWindowsLocked() {
    // Both lists name the same windows, but openbox has been seen to publish a
    // transiently empty _NET_CLIENT_LIST while the stacking list is intact; the
    // union keeps the mapping order and never loses a window.
    X11RootState root = m_reader->readRoot(R::ClientList | R::ClientListStacking);
    if (!root.clientList && !root.clientListStacking)
        return std::nullopt;
    std::vector<uint32_t> windows = root.clientList.value_or(std::vector<uint32_t>{});
    for (uint32_t w : root.clientListStacking.value_or(std::vector<uint32_t>{})) {
        if (std::find(windows.begin(), windows.end(), w) == windows.end())
            windows.push_back(w);
    }
    return windows;
}

QPoint X11WindowServer::primaryOriginLocked() {
    return m_reader->readRoot(R::PrimaryOrigin).primaryOrigin;
}

std::vector<WindowListEntry> X11WindowServer::onScreenWindows() {
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return {};
    const X11Atoms& a = m_connection->atoms();
    const X11RootState root =
        m_reader->readRoot(R::ClientListStacking | R::CurrentDesktop | R::PrimaryOrigin);
    if (!root.clientListStacking)
        return {};
    std::vector<xcb_window_t> frontFirst(root.clientListStacking->rbegin(), root.clientListStacking->rend());
    const auto infos =
        m_reader->readWindows(frontFirst, R::Geometry | R::Name | R::Pid | R::Type | R::State | R::Desktop);
    std::vector<WindowListEntry> entries;
    for (const X11WindowInfo& w : infos) {
        if (!w.exists || !w.viewable || w.hasState(a._NET_WM_STATE_HIDDEN))
            continue;
        const bool elsewhere = w.desktop && root.currentDesktop && *w.desktop != kAllDesktops &&
                               *w.desktop != *root.currentDesktop && !w.hasState(a._NET_WM_STATE_STICKY);
        if (elsewhere || primaryType(w, a) == a._NET_WM_WINDOW_TYPE_DESKTOP)
            continue;
        WindowListEntry entry;
        entry.id = w.id;
        if (w.pid)
            entry.ownerPid = ProcessId(*w.pid);
        if (w.frame)
            entry.bounds = relativeTo(*w.frame, root.primaryOrigin);
        entry.name = w.name;
        entry.layer = layerOf(w, a);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<RunningApplication> X11WindowServer::applicationsLocked(std::optional<ProcessId> only) {
    const auto clients = managedWindowsLocked();
    if (!clients)
        return {};
    return applicationsOfLocked(m_reader->readWindows(*clients, kApplicationFields), only);
}

std::vector<RunningApplication> X11WindowServer::applicationsOfLocked(const std::vector<X11WindowInfo>& infos,
                                                                      std::optional<ProcessId> only) {
    const X11Atoms& a = m_connection->atoms();
    // Grouped by owner in the order the owners' first windows were managed.
    std::vector<ProcessId> order;
    QHash<ProcessId, std::vector<const X11WindowInfo*>> windowsByPid;
    for (const X11WindowInfo& w : infos) {
        if (!w.exists || !w.pid || (only && ProcessId(*w.pid) != *only))
            continue;
        auto& list = windowsByPid[ProcessId(*w.pid)];
        if (list.empty())
            order.push_back(ProcessId(*w.pid));
        list.push_back(&w);
    }
    std::vector<RunningApplication> apps;
    for (ProcessId pid : order) {
        const auto& windows = windowsByPid[pid];
        RunningApplication app;
        app.pid = pid;
        std::optional<AppIdentity> identity;
        // An application's windows mostly tell the same; each telling is looked up once.
        std::vector<std::pair<WindowOwnerHints, AppIdentity>> resolved;
        for (const X11WindowInfo* w : windows) {
            const WindowOwnerHints hints = ownerHints(*w);
            const auto same = std::find_if(resolved.begin(), resolved.end(), [&](const auto& entry) {
                const WindowOwnerHints& known = entry.first;
                return known.declaredIds == hints.declaredIds && known.wmClass == hints.wmClass &&
                       known.wmInstance == hints.wmInstance && known.pid == hints.pid;
            });
            if (same != resolved.end())
                continue; // it told nothing new
            AppIdentity candidate = m_identities.resolve(hints);
            resolved.emplace_back(hints, candidate);
            if (!identity || (candidate.installed && !identity->installed))
                identity = candidate;
            if (identity->installed)
                break;
        }
        app.bundleIdentifier = identity->bundleIdentifier;
        app.localizedName = identity->localizedName;
        app.isRegular = std::any_of(windows.begin(), windows.end(),
                                    [&](const X11WindowInfo* w) { return isRegularWindow(*w, a); });
        apps.push_back(std::move(app));
    }
    return apps;
}

std::vector<RunningApplication> X11WindowServer::runningApplications() {
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return {};
    return applicationsLocked(std::nullopt);
}

std::optional<RunningApplication> X11WindowServer::frontmostApplication() {
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return std::nullopt;
    const xcb_window_t active = m_reader->readRoot(R::ActiveWindow).activeWindow;
    if (active == XCB_WINDOW_NONE)
        return std::nullopt;
    const auto info = m_reader->readWindows({active}, R::Pid);
    if (!info.front().exists || !info.front().pid)
        return std::nullopt;
    auto apps = applicationsLocked(ProcessId(*info.front().pid));
    if (apps.empty())
        return std::nullopt;
    return apps.front();
}

std::optional<std::vector<WindowId>> X11WindowServer::applicationWindows(ProcessId pid) {
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return std::nullopt;
    const auto infos = m_reader->readWindows(stackingFrontFirstLocked(), R::Pid);
    std::vector<WindowId> windows;
    for (const X11WindowInfo& w : infos) {
        if (w.exists && w.pid && ProcessId(*w.pid) == pid)
            windows.push_back(w.id);
    }
    if (windows.empty() && !processExists(pid))
        return std::nullopt;
    return windows;
}

bool X11WindowServer::isTerminated(ProcessId pid) {
    if (!processExists(pid))
        return true;
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return false;
    const auto clients = managedWindowsLocked();
    if (!clients)
        return false;
    const auto infos = m_reader->readWindows(*clients, R::Pid);
    return std::none_of(infos.begin(), infos.end(), [&](const X11WindowInfo& w) {
        return w.exists && w.pid && ProcessId(*w.pid) == pid;
    });
}

std::optional<QRectF> X11WindowServer::windowFrame(WindowId window) {
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return std::nullopt;
    const X11RootRequest origin = m_reader->requestRoot(R::PrimaryOrigin);
    const auto info = m_reader->readWindows({xcb_window_t(window)}, R::Geometry);
    const QPoint primary = m_reader->takeRoot(origin).primaryOrigin;
    if (!info.front().exists || !info.front().frame)
        return std::nullopt;
    return relativeTo(*info.front().frame, primary);
}

std::vector<std::optional<QString>> X11WindowServer::windowTitles(const std::vector<WindowId>& windows) {
    std::vector<std::optional<QString>> titles(windows.size());
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return titles;
    std::vector<xcb_window_t> ids(windows.begin(), windows.end());
    const auto infos = m_reader->readWindows(ids, R::Name);
    for (std::size_t i = 0; i < infos.size() && i < titles.size(); ++i) {
        if (infos[i].exists)
            titles[i] = infos[i].name;
    }
    return titles;
}

std::vector<WindowId> X11WindowServer::setWindowFrames(const std::vector<WindowPlacement>& placements) {
    std::lock_guard lock(m_mutex);
    if (placements.empty() || !connectLocked())
        return {};
    for (const WindowPlacement& placement : placements)
        placeLocked(placement.window, placement.frame);

    // The manager carries the requests out in its own time: read the frames
    // back (all windows in one round trip) until each sits where it was sent,
    // or the bound passes. A frame off by a size hint is still placed.
    std::vector<xcb_window_t> ids;
    for (const WindowPlacement& placement : placements)
        ids.push_back(xcb_window_t(placement.window));
    const auto deadline = std::chrono::steady_clock::now() + kPlacementBound;
    auto pause = std::chrono::milliseconds(1);
    std::vector<WindowId> missed;
    for (;;) {
        missed.clear();
        const X11RootRequest origin = m_reader->requestRoot(R::PrimaryOrigin);
        const auto infos = m_reader->readWindows(ids, R::Geometry);
        const QPoint primary = m_reader->takeRoot(origin).primaryOrigin;
        for (std::size_t i = 0; i < infos.size(); ++i) {
            if (!infos[i].exists)
                continue;
            if (!infos[i].frame || !tookPlacement(relativeTo(*infos[i].frame, primary).topLeft(), placements[i]))
                missed.push_back(placements[i].window);
        }
        if (missed.empty() || std::chrono::steady_clock::now() >= deadline)
            return missed;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

void X11WindowServer::placeLocked(WindowId window, const QRectF& frame) {
    const X11Atoms& a = m_connection->atoms();
    const auto id = xcb_window_t(window);
    const auto isMaximized = [&](const X11WindowInfo& w) {
        return w.hasState(a._NET_WM_STATE_MAXIMIZED_VERT) || w.hasState(a._NET_WM_STATE_MAXIMIZED_HORZ) ||
               w.hasState(a._NET_WM_STATE_FULLSCREEN);
    };
    const auto read = [&] { return m_reader->readWindows({id}, R::Geometry | R::State).front(); };
    // A maximised window is first handed back to the manager, which answers in
    // its own time; the size arithmetic needs that answer, and callers expect
    // the frame requested when this returns (a raise follows at once). So the
    // call blocks its (worker) thread under the server's lock. What it waits for
    // happens in the real X server, not in the restore's (possibly virtual) time,
    // so it polls on the steady clock, and one deadline bounds the whole call.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    const auto waitFor = [&](auto&& done) {
        X11WindowInfo now;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            now = read();
        } while (now.exists && !done(now) && std::chrono::steady_clock::now() < deadline);
        return now;
    };

    // The primary monitor's origin rides the round trip of the window's state.
    const X11RootRequest origin = m_reader->requestRoot(R::PrimaryOrigin);
    X11WindowInfo info = read();
    const QPoint primary = m_reader->takeRoot(origin).primaryOrigin;
    if (!info.exists)
        return;
    const bool wasMaximized = isMaximized(info);
    if (wasMaximized) {
        // The frame extents of a maximised window differ from its normal ones, so
        // the arithmetic has to wait until the manager has restored the window.
        X11WindowCommands(*m_connection).clearMaximized(id);
        info = waitFor([&](const X11WindowInfo& w) { return !isMaximized(w); });
        if (!info.exists)
            return;
    }
    if (!info.frame)
        return;

    const bool ewmh = supportsLocked(a._NET_MOVERESIZE_WINDOW);
    const QPoint topLeft = frame.topLeft().toPoint() + primary;
    const QSize outer = frame.size().toSize();
    // The manager sizes the client area; the frame around it stays as it is.
    const auto clientSizeFor = [&](const X11WindowInfo& w) {
        const int horizontal = w.extentLeft + w.extentRight + 2 * w.borderWidth;
        const int vertical = w.extentTop + w.extentBottom + 2 * w.borderWidth;
        return QSize(std::max(1, outer.width() - horizontal), std::max(1, outer.height() - vertical));
    };
    const QSize client = clientSizeFor(info);
    // Moved first, then resized, as two requests: a window grown at its old
    // place could reach past the screen's edge, where a manager may hold it back.
    X11WindowCommands commands(*m_connection);
    commands.moveResize(id, topLeft, std::nullopt, ewmh);
    commands.moveResize(id, std::nullopt, client, ewmh);
    if (!wasMaximized)
        return;

    // A window that just left the maximised state may still carry the frame
    // extents of that state (openbox drops the side borders of maximised
    // windows and publishes the normal ones a moment later). Once the manager
    // has applied the size, the extents are settled: correct the size once.
    const X11WindowInfo now =
        waitFor([&](const X11WindowInfo& w) { return !w.frame || w.client.size() == client; });
    if (now.exists && now.frame && now.frame->size() != outer)
        commands.moveResize(id, std::nullopt, clientSizeFor(now), ewmh);
}

void X11WindowServer::raiseWindow(WindowId window) {
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return;
    X11WindowCommands(*m_connection)
        .raise(xcb_window_t(window), supportsLocked(m_connection->atoms()._NET_RESTACK_WINDOW));
}

void X11WindowServer::activateApplication(const std::vector<ProcessId>& processes) {
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return;
    const X11Atoms& a = m_connection->atoms();
    const auto infos = m_reader->readWindows(stackingFrontFirstLocked(), R::Pid | R::Type | R::State);
    // The windows the user could work in, front first; a minimised one only
    // when there is nothing else (activating it brings it back).
    std::vector<xcb_window_t> shown;
    std::optional<xcb_window_t> minimised;
    for (const X11WindowInfo& w : infos) {
        if (!w.exists || !w.pid || isAuxiliaryType(w, a) ||
            std::find(processes.begin(), processes.end(), ProcessId(*w.pid)) == processes.end())
            continue;
        if (!w.hasState(a._NET_WM_STATE_HIDDEN))
            shown.push_back(w.id);
        else if (!minimised)
            minimised = w.id;
    }
    X11WindowCommands commands(*m_connection);
    if (shown.empty()) {
        if (minimised)
            commands.activate(*minimised);
        return;
    }
    // Focusing one window raises only that one: the others come forward first,
    // from the back, so that the app's windows keep their order.
    const bool ewmh = supportsLocked(a._NET_RESTACK_WINDOW);
    for (auto it = shown.rbegin(); it + 1 != shown.rend(); ++it)
        commands.raise(*it, ewmh);
    commands.activate(shown.front());
}

void X11WindowServer::focusWindow(WindowId window) {
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return;
    X11WindowCommands(*m_connection).activate(xcb_window_t(window));
}

void X11WindowServer::warpPointer(QPointF point) {
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return;
    X11WindowCommands(*m_connection).warpPointer(point.toPoint() + primaryOriginLocked());
}

std::vector<std::pair<X11WindowInfo, QString>>
X11WindowServer::windowsWithAppsLocked(unsigned fields, const std::vector<RunningApplication>& running) {
    const auto clients = managedWindowsLocked();
    if (!clients)
        return {};
    // Windows are named after the caller's answer of runningApplications(), so
    // that a window counts as the app a capture saved it under without resolving
    // every window's desktop entry again.
    QHash<ProcessId, QString> appOf;
    for (const RunningApplication& app : running)
        appOf.insert(app.pid, app.bundleIdentifier.value_or(QString()));
    std::vector<std::pair<X11WindowInfo, QString>> windows;
    for (const X11WindowInfo& w : m_reader->readWindows(*clients, fields | R::Pid | R::Type | R::State)) {
        if (w.exists)
            windows.emplace_back(w, w.pid ? appOf.value(ProcessId(*w.pid)) : QString());
    }
    return windows;
}

void X11WindowServer::hideOtherApplications(const QStringList& kept,
                                            const std::vector<RunningApplication>& running) {
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return;
    const X11Atoms& a = m_connection->atoms();
    const auto own = uint32_t(::getpid());
    X11WindowCommands commands(*m_connection);
    for (const auto& [w, app] : windowsWithAppsLocked(0, running)) {
        if ((w.pid && *w.pid == own) || w.hasState(a._NET_WM_STATE_HIDDEN))
            continue;
        // A window whose owner is unknown belongs to no app of the workspace.
        if (w.pid && !app.isEmpty() && kept.contains(app))
            continue;
        const xcb_atom_t type = primaryType(w, a);
        if (type == a._NET_WM_WINDOW_TYPE_DOCK || type == a._NET_WM_WINDOW_TYPE_DESKTOP)
            continue;
        commands.iconify(w.id);
    }
}

void X11WindowServer::showApplicationWindows(const QStringList& bundleIdentifiers,
                                             const std::vector<RunningApplication>& running) {
    std::lock_guard lock(m_mutex);
    if (!connectLocked() || bundleIdentifiers.isEmpty())
        return;
    const X11Atoms& a = m_connection->atoms();
    const std::optional<uint32_t> current = m_reader->readRoot(R::CurrentDesktop).currentDesktop;
    X11WindowCommands commands(*m_connection);
    for (const auto& [w, app] : windowsWithAppsLocked(R::Desktop, running)) {
        if (app.isEmpty() || !bundleIdentifiers.contains(app) || isAuxiliaryType(w, a))
            continue;
        // The manager keeps a window's frame when it changes desktops: placing it
        // afterwards works as for any other window.
        const bool elsewhere = current && w.desktop && *w.desktop != kAllDesktops && *w.desktop != *current &&
                               !w.hasState(a._NET_WM_STATE_STICKY);
        if (elsewhere)
            commands.moveToDesktop(w.id, *current);
        if (w.hasState(a._NET_WM_STATE_HIDDEN))
            commands.unminimise(w.id);
    }
}

void X11WindowServer::terminateApplication(ProcessId pid) {
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return;
    const auto clients = managedWindowsLocked();
    if (!clients)
        return;
    const bool ewmh = supportsLocked(m_connection->atoms()._NET_CLOSE_WINDOW);
    X11WindowCommands commands(*m_connection);
    for (const X11WindowInfo& w : m_reader->readWindows(*clients, R::Pid | R::Protocols)) {
        // A window that cannot be asked to close is left alone: a manager may
        // answer _NET_CLOSE_WINDOW for it by killing the client, which is no
        // polite quit.
        if (w.exists && w.pid && ProcessId(*w.pid) == pid && w.acceptsDelete)
            commands.close(w.id, ewmh);
    }
}

} // namespace pellory
