#include "platform/kwin/KWinWindowServer.h"

#include "platform/ProcessLiveness.h"
#include "platform/kwin/KWinWindowScripts.h"

#include <QLoggingCategory>
#include <algorithm>
#include <unistd.h>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(lcKWin, "pellory.kwin")

// A Wayland client answers a new size within tens to hundreds of
// milliseconds; one that never does (or takes another size) costs this long.
constexpr auto kSettleTimeout = std::chrono::milliseconds(1000);

WindowOwnerHints hintsOf(const KWinWindow& w, const XwaylandOwnerProperties* x11) {
    WindowOwnerHints hints;
    hints.pid = w.pid;
    if (x11) {
        // What the X11 backend reads: the same window names the same app.
        for (const QString& declared : {x11->gtkApplicationId, x11->kdeDesktopFile}) {
            if (!declared.isEmpty())
                hints.declaredIds << declared;
        }
        hints.wmClass = x11->wmClass;
        hints.wmInstance = x11->instance;
        return hints;
    }
    // A Wayland window's app id is its desktop file name.
    if (!w.desktopFileName.isEmpty())
        hints.declaredIds << w.desktopFileName;
    if (w.x11) {
        // Only KWin's lower-cased copy of WM_CLASS is at hand.
        hints.wmClass = w.resourceClass;
        hints.wmInstance = w.resourceName;
    }
    return hints;
}

} // namespace

KWinWindowServer::KWinWindowServer(AppIdentityResolver& identities, std::chrono::milliseconds timeout)
    : m_identities(identities), m_scripting(timeout) {}

KWinWindowServer::~KWinWindowServer() = default;

void KWinWindowServer::setLayoutOrigin(QPoint origin) {
    const std::lock_guard lock(m_mutex);
    m_origin = origin;
}

QJsonObject KWinWindowServer::baseParams() {
    QJsonObject params;
    const std::lock_guard lock(m_mutex);
    if (m_origin)
        params.insert(QLatin1String("origin"),
                      QJsonObject{{QLatin1String("x"), m_origin->x()}, {QLatin1String("y"), m_origin->y()}});
    return params;
}

std::optional<KWinWindowSnapshot> KWinWindowServer::snapshot() {
    const KWinScriptResult result = m_scripting.run(KWinWindowScripts::list(), baseParams());
    std::optional<KWinWindowSnapshot> snapshot;
    if (result)
        snapshot = KWinWindowSnapshot::fromJson(*result.answer);
    if (!snapshot) {
        qCWarning(lcKWin).noquote() << "cannot list windows:"
                                    << (result.error.isEmpty() ? QStringLiteral("unexpected answer")
                                                               : result.error);
        return std::nullopt;
    }
    findX11Windows(*snapshot);
    QHash<WindowId, QString> uuids;
    for (const KWinWindow& w : snapshot->windows)
        uuids.insert(w.id, w.uuid);
    std::lock_guard lock(m_mutex);
    m_uuids = std::move(uuids);
    return snapshot;
}

void KWinWindowServer::findX11Windows(KWinWindowSnapshot& snapshot) {
    // KWin 6 tells no script an Xwayland window's X id: look it up once per
    // window, as the X server lists it, and remember it for the window's life.
    std::vector<KWinWindow*> unknown;
    {
        std::lock_guard lock(m_mutex);
        QHash<WindowId, quint32> known;
        for (KWinWindow& w : snapshot.windows) {
            if (!w.x11)
                continue;
            if (!w.x11Id)
                w.x11Id = m_x11Ids.value(w.id);
            if (w.x11Id)
                known.insert(w.id, w.x11Id);
            else
                unknown.push_back(&w);
        }
        m_x11Ids = std::move(known); // forgets windows that are gone
    }
    if (unknown.empty())
        return;
    std::vector<XwaylandWindowClue> clues;
    for (const KWinWindow* w : unknown)
        clues.push_back({w->pid.value_or(0), w->caption, w->frame.toRect()});
    const std::vector<uint32_t> found = m_xwayland.locate(clues);
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        unknown[i]->x11Id = found[i];
        if (found[i])
            m_x11Ids.insert(unknown[i]->id, found[i]);
    }
}

std::vector<std::optional<QString>> KWinWindowServer::uuidsOf(const std::vector<WindowId>& windows) {
    std::vector<std::optional<QString>> uuids(windows.size());
    auto collect = [&] {
        std::lock_guard lock(m_mutex);
        bool all = true;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (const auto it = m_uuids.constFind(windows[i]); it != m_uuids.constEnd())
                uuids[i] = *it;
            else
                all = false;
        }
        return all;
    };
    // A window listed by nobody yet (or born since) needs a fresh listing.
    if (!collect()) {
        snapshot();
        collect();
    }
    return uuids;
}

std::optional<QJsonArray> KWinWindowServer::run(const QString& op, QJsonObject params,
                                                std::optional<std::chrono::milliseconds> settleWithin) {
    const QJsonObject base = baseParams();
    for (auto it = base.begin(); it != base.end(); ++it)
        params.insert(it.key(), it.value());
    params.insert(QLatin1String("op"), op);
    const KWinScriptResult result = settleWithin
                                        ? m_scripting.run(KWinWindowScripts::act(), params, *settleWithin)
                                        : m_scripting.run(KWinWindowScripts::act(), params);
    if (settleWithin && result.late) {
        // The windows were sent their frames; not every one has taken it yet.
        qCDebug(lcKWin) << "not every window took its frame within" << settleWithin->count() << "ms";
        return std::nullopt;
    }
    if (!result || !result.answer->isArray()) {
        qCWarning(lcKWin).noquote() << "cannot" << op << "windows:"
                                    << (result.error.isEmpty() ? QStringLiteral("unexpected answer")
                                                               : result.error);
        return std::nullopt;
    }
    return result.answer->toArray();
}

std::optional<QJsonArray> KWinWindowServer::act(const QString& op, const std::vector<WindowId>& windows) {
    QJsonArray ids;
    for (const std::optional<QString>& uuid : uuidsOf(windows)) {
        if (uuid)
            ids.append(*uuid);
    }
    if (ids.isEmpty())
        return QJsonArray();
    return run(op, {{QLatin1String("ids"), ids}});
}

bool KWinWindowServer::isTrusted(bool /*prompt: KWin asks nobody*/) {
    const KWinScriptResult result = m_scripting.run(QStringLiteral("answer(true);"));
    if (!result)
        qCWarning(lcKWin).noquote() << "window control unavailable:" << result.error;
    return result && result.answer->toBool();
}

std::vector<RunningApplication> KWinWindowServer::applicationsOf(const KWinWindowSnapshot& snapshot,
                                                                 std::optional<ProcessId> only) {
    std::vector<ProcessId> order;
    QHash<ProcessId, std::vector<const KWinWindow*>> windowsByPid;
    for (const KWinWindow& w : snapshot.windows) {
        if (!w.pid || (only && *w.pid != *only))
            continue;
        auto& list = windowsByPid[*w.pid];
        if (list.empty())
            order.push_back(*w.pid);
        list.push_back(&w);
    }
    std::vector<uint32_t> x11Windows;
    for (const KWinWindow& w : snapshot.windows) {
        if (w.x11 && w.x11Id && windowsByPid.contains(w.pid.value_or(0)))
            x11Windows.push_back(w.x11Id);
    }
    const auto x11Properties = m_xwayland.read(x11Windows);
    std::vector<RunningApplication> apps;
    for (ProcessId pid : order) {
        const auto& windows = windowsByPid[pid];
        std::optional<AppIdentity> identity;
        for (const KWinWindow* w : windows) {
            const auto x11 = w->x11 ? x11Properties.find(w->x11Id) : x11Properties.end();
            AppIdentity candidate =
                m_identities.resolve(hintsOf(*w, x11 == x11Properties.end() ? nullptr : &x11->second));
            if (!identity || (candidate.installed && !identity->installed))
                identity = candidate;
            if (identity->installed)
                break;
        }
        RunningApplication app;
        app.pid = pid;
        app.bundleIdentifier = identity->bundleIdentifier;
        app.localizedName = identity->localizedName;
        app.isRegular =
            std::any_of(windows.begin(), windows.end(), [](const KWinWindow* w) { return w->isRegular(); });
        apps.push_back(std::move(app));
    }
    return apps;
}

QHash<ProcessId, QString> KWinWindowServer::appOfProcesses(const std::vector<RunningApplication>& running) {
    QHash<ProcessId, QString> apps;
    for (const RunningApplication& app : running) {
        if (app.bundleIdentifier)
            apps.insert(app.pid, *app.bundleIdentifier);
    }
    return apps;
}

QHash<WindowId, QString> KWinWindowServer::appOfWindows(const KWinWindowSnapshot& snapshot) {
    // The same resolution as runningApplications(), so that a window counts as
    // the app a capture saved it under.
    QHash<ProcessId, QString> appOfPid;
    for (const RunningApplication& app : applicationsOf(snapshot, std::nullopt))
        appOfPid.insert(app.pid, app.bundleIdentifier.value_or(QString()));
    QHash<WindowId, QString> apps;
    for (const KWinWindow& w : snapshot.windows)
        apps.insert(w.id, w.pid ? appOfPid.value(*w.pid) : QString());
    return apps;
}

std::vector<RunningApplication> KWinWindowServer::runningApplications() {
    const auto windows = snapshot();
    return windows ? applicationsOf(*windows, std::nullopt) : std::vector<RunningApplication>{};
}

std::optional<RunningApplication> KWinWindowServer::frontmostApplication() {
    const auto windows = snapshot();
    if (!windows || !windows->active)
        return std::nullopt;
    const KWinWindow* active = windows->find(*windows->active);
    if (!active || !active->pid)
        return std::nullopt;
    auto apps = applicationsOf(*windows, active->pid);
    if (apps.empty())
        return std::nullopt;
    return apps.front();
}

std::vector<WindowListEntry> KWinWindowServer::onScreenWindows() {
    const auto windows = snapshot();
    if (!windows)
        return {};
    std::vector<WindowListEntry> entries;
    for (const KWinWindow* w : windows->frontToBack()) {
        // What a screenshot would show: no minimised windows, none of other
        // desktops, no desktop background; popups never reach KWin's list as
        // managed windows, and are skipped should one do.
        if (w->minimized || !w->onCurrentDesktop || w->type == QLatin1String("desktop") ||
            w->type == QLatin1String("popup"))
            continue;
        WindowListEntry entry;
        entry.id = w->id;
        entry.ownerPid = w->pid;
        entry.bounds = windows->relative(w->frame);
        entry.name = w->caption;
        entry.layer = w->layer();
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::vector<WindowId>> KWinWindowServer::applicationWindows(ProcessId pid) {
    const auto windows = snapshot();
    if (!windows)
        return std::nullopt;
    std::vector<WindowId> ids;
    for (const KWinWindow* w : windows->frontToBack()) {
        if (w->pid == pid)
            ids.push_back(w->id);
    }
    if (ids.empty() && !processExists(pid))
        return std::nullopt;
    return ids;
}

bool KWinWindowServer::isTerminated(ProcessId pid) {
    if (!processExists(pid))
        return true;
    const auto windows = snapshot();
    if (!windows)
        return false;
    return std::none_of(windows->windows.begin(), windows->windows.end(),
                        [&](const KWinWindow& w) { return w.pid == pid; });
}

std::optional<QRectF> KWinWindowServer::windowFrame(WindowId window) {
    const auto windows = snapshot();
    if (!windows)
        return std::nullopt;
    const KWinWindow* w = windows->find(window);
    if (!w)
        return std::nullopt;
    return windows->relative(w->frame);
}

std::vector<std::optional<QString>> KWinWindowServer::windowTitles(const std::vector<WindowId>& windows) {
    std::vector<std::optional<QString>> titles(windows.size());
    const auto listed = snapshot();
    if (!listed)
        return titles;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (const KWinWindow* w = listed->find(windows[i]))
            titles[i] = w->caption;
    }
    return titles;
}

std::vector<WindowId> KWinWindowServer::placeOnce(const std::vector<WindowPlacement>& placements,
                                                  Placing placing) {
    const std::vector<std::optional<QString>> uuids = uuidsOf([&] {
        std::vector<WindowId> ids;
        for (const WindowPlacement& p : placements)
            ids.push_back(p.window);
        return ids;
    }());
    QJsonArray frames;
    QJsonArray ids;
    QHash<QString, const WindowPlacement*> byUuid;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        if (!uuids[i])
            continue;
        const QRectF target = placements[i].frame.normalized();
        QJsonObject frame{{QLatin1String("x"), target.x()}, {QLatin1String("y"), target.y()}};
        if (placing == Placing::Frame) {
            frame.insert(QLatin1String("width"), target.width());
            frame.insert(QLatin1String("height"), target.height());
        }
        frames.append(QJsonObject{{QLatin1String("id"), *uuids[i]}, {QLatin1String("frame"), frame}});
        ids.append(*uuids[i]);
        byUuid.insert(*uuids[i], &placements[i]);
    }
    if (frames.isEmpty())
        return {};
    // KWin moves a Wayland window at once but resizes it only once the client
    // has drawn itself at the new size: the script answers when every window
    // sits on its frame, so that what comes next (a raise, a read-back) sees
    // the windows where they will stay.
    if (run(QStringLiteral("place"), {{QLatin1String("frames"), frames}}, kSettleTimeout))
        return {};
    // Not every window has: read where they are. A window off by a size its
    // client chose is placed; one that is not where it was sent is not.
    const auto now = run(QStringLiteral("frames"), {{QLatin1String("ids"), ids}});
    std::vector<WindowId> missed;
    if (!now) {
        for (const WindowPlacement& p : placements)
            missed.push_back(p.window);
        return missed;
    }
    for (const QJsonValue& value : *now) {
        const QJsonObject o = value.toObject();
        const WindowPlacement* p = byUuid.value(o.value(QLatin1String("id")).toString());
        const QJsonObject f = o.value(QLatin1String("frame")).toObject();
        const QPointF at(f.value(QLatin1String("x")).toDouble(), f.value(QLatin1String("y")).toDouble());
        if (p && !tookPlacement(at, *p)) {
            qCDebug(lcKWin) << "window" << p->window << "is at" << at << "size"
                            << f.value(QLatin1String("width")).toDouble() << "x"
                            << f.value(QLatin1String("height")).toDouble() << "instead of" << p->frame;
            missed.push_back(p->window);
        }
    }
    return missed;
}

std::vector<WindowId> KWinWindowServer::setWindowFrames(const std::vector<WindowPlacement>& placements) {
    std::vector<WindowId> missed = placeOnce(placements, Placing::Frame);
    const auto stillMissed = [&] {
        std::vector<WindowPlacement> again;
        for (const WindowPlacement& p : placements) {
            if (std::find(missed.begin(), missed.end(), p.window) != missed.end())
                again.push_back(p);
        }
        return again;
    };
    if (missed.empty())
        return missed;
    // KWin 6 can drop a frame set shortly after a window was activated, and
    // keeps the window where it was until the next request: sending the frame
    // once more lands it.
    qCDebug(lcKWin) << missed.size() << "windows did not take their frames; sending them again";
    missed = placeOnce(stillMissed(), Placing::Frame);
    if (missed.empty())
        return missed;
    // KWin moves a Wayland window along with a resize only once its client has
    // drawn at the new size, and a client that keeps drawing at a size of its
    // own (Firefox counting its shadow into its frame, say) never does. Moved
    // without a resize, a window goes at once.
    qCDebug(lcKWin) << missed.size() << "windows kept their place; moving them at the size they have";
    return placeOnce(stillMissed(), Placing::Position);
}

void KWinWindowServer::raiseWindow(WindowId window) {
    act(QStringLiteral("activate"), {window});
}

void KWinWindowServer::focusWindow(WindowId window) {
    // KWin focuses a window by activating it, which raises it too.
    raiseWindow(window);
}

void KWinWindowServer::activateApplication(const std::vector<ProcessId>& processes) {
    const auto windows = snapshot();
    if (!windows)
        return;
    const auto owns = [&](const KWinWindow* w) {
        return w->pid && std::find(processes.begin(), processes.end(), *w->pid) != processes.end();
    };
    // The windows the user could work in, back to front, so that they keep
    // their order; a minimised one only when there is nothing else
    // (activating it brings it back).
    std::vector<WindowId> shown;
    std::optional<WindowId> minimised;
    for (const KWinWindow* w : windows->frontToBack()) {
        if (!owns(w) || w->isAuxiliary())
            continue;
        if (!w->minimized && w->onCurrentDesktop)
            shown.insert(shown.begin(), w->id);
        else if (!minimised && w->minimized)
            minimised = w->id;
    }
    if (shown.empty() && minimised)
        shown.push_back(*minimised);
    act(QStringLiteral("activate"), shown);
}

void KWinWindowServer::warpPointer(QPointF /*point: Wayland lets no client move the pointer*/) {}

void KWinWindowServer::hideOtherApplications(const QStringList& kept,
                                             const std::vector<RunningApplication>& running) {
    const auto windows = snapshot();
    if (!windows)
        return;
    const QHash<ProcessId, QString> apps = appOfProcesses(running);
    const ProcessId own = ::getpid();
    std::vector<WindowId> hidden;
    for (const KWinWindow& w : windows->windows) {
        if (w.pid == own || w.minimized)
            continue;
        // A window whose owner is unknown belongs to no app of the workspace.
        const QString app = w.pid ? apps.value(*w.pid) : QString();
        if (!app.isEmpty() && kept.contains(app))
            continue;
        if (w.type == QLatin1String("dock") || w.type == QLatin1String("desktop") ||
            w.type == QLatin1String("popup") || w.type == QLatin1String("notification"))
            continue;
        hidden.push_back(w.id);
    }
    act(QStringLiteral("minimize"), hidden);
}

void KWinWindowServer::showApplicationWindows(const QStringList& bundleIdentifiers,
                                              const std::vector<RunningApplication>& running) {
    if (bundleIdentifiers.isEmpty())
        return;
    const auto windows = snapshot();
    if (!windows)
        return;
    const QHash<ProcessId, QString> apps = appOfProcesses(running);
    std::vector<WindowId> shown;
    for (const KWinWindow& w : windows->windows) {
        const QString app = w.pid ? apps.value(*w.pid) : QString();
        if (!app.isEmpty() && bundleIdentifiers.contains(app) && !w.isAuxiliary() &&
            (w.minimized || !w.onCurrentDesktop))
            shown.push_back(w.id);
    }
    act(QStringLiteral("show"), shown);
}

void KWinWindowServer::terminateApplication(ProcessId pid) {
    const auto windows = snapshot();
    if (!windows)
        return;
    std::vector<uint32_t> x11Windows;
    for (const KWinWindow& w : windows->windows) {
        if (w.pid == pid && w.x11)
            x11Windows.push_back(w.x11Id);
    }
    const auto x11Properties = m_xwayland.read(x11Windows);
    std::vector<WindowId> closed;
    for (const KWinWindow& w : windows->windows) {
        if (w.pid != pid)
            continue;
        // KWin answers a close request for an X11 window that cannot be asked
        // to close by killing its client, which is no polite quit: such a
        // window (or one whose protocols cannot be read) is left alone.
        if (w.x11) {
            const auto x11 = x11Properties.find(w.x11Id);
            if (x11 == x11Properties.end() || !x11->second.acceptsDelete)
                continue;
        }
        closed.push_back(w.id);
    }
    act(QStringLiteral("close"), closed);
}

} // namespace pellory
