#include "platform/kwin/KWinWindowServer.h"

#include "platform/ProcessLiveness.h"
#include "platform/kwin/KWinWindowScripts.h"

#include <QLoggingCategory>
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
    QHash<WindowId, QString> uuids;
    for (const KWinWindow& w : snapshot->windows)
        uuids.insert(w.id, w.uuid);
    std::lock_guard lock(m_mutex);
    m_uuids = std::move(uuids);
    return snapshot;
}

std::optional<QJsonArray> KWinWindowServer::act(const QString& op, const std::vector<WindowId>& windows,
                                                const QJsonObject& extra,
                                                std::optional<std::chrono::milliseconds> settleWithin) {
    if (windows.empty())
        return QJsonArray();
    QJsonArray ids;
    auto collect = [&] {
        ids = QJsonArray();
        std::lock_guard lock(m_mutex);
        for (WindowId w : windows) {
            if (const auto it = m_uuids.constFind(w); it != m_uuids.constEnd())
                ids.append(*it);
        }
        return ids.size() == qsizetype(windows.size());
    };
    // A window listed by nobody yet (or born since) needs a fresh listing.
    if (!collect()) {
        snapshot();
        collect();
    }
    if (ids.isEmpty())
        return QJsonArray();
    QJsonObject params = baseParams();
    for (auto it = extra.begin(); it != extra.end(); ++it)
        params.insert(it.key(), it.value());
    params.insert(QLatin1String("op"), op);
    params.insert(QLatin1String("ids"), ids);
    if (settleWithin)
        params.insert(QLatin1String("settle"), true);
    const KWinScriptResult result = settleWithin
                                        ? m_scripting.run(KWinWindowScripts::act(), params, *settleWithin)
                                        : m_scripting.run(KWinWindowScripts::act(), params);
    if (settleWithin && result.late) {
        // The window was moved; its client has not (or not exactly) taken the size.
        qCDebug(lcKWin) << "a window did not take its new frame within" << settleWithin->count() << "ms";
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

void KWinWindowServer::place(WindowId window, const QJsonObject& frame) {
    // KWin moves a Wayland window at once but resizes it only once the client
    // has drawn itself at the new size: the script answers when that happened,
    // so that what comes next (a raise, a read-back) sees the window where it
    // will stay. An X11 window takes its frame (or what its hints allow) at once.
    act(QStringLiteral("frame"), {window}, {{QLatin1String("frame"), frame}}, kSettleTimeout);
}

void KWinWindowServer::setWindowFrame(WindowId window, const QRectF& frame) {
    const QRectF target = frame.normalized();
    place(window, {{QLatin1String("x"), target.x()},
                   {QLatin1String("y"), target.y()},
                   {QLatin1String("width"), target.width()},
                   {QLatin1String("height"), target.height()}});
}

void KWinWindowServer::raiseWindow(WindowId window) {
    act(QStringLiteral("activate"), {window});
}

void KWinWindowServer::activateApplication(ProcessId pid) {
    const auto windows = snapshot();
    if (!windows)
        return;
    // The frontmost window the user could work in; a minimised one only when
    // there is nothing else (activating it brings it back).
    const KWinWindow* target = nullptr;
    for (const KWinWindow* w : windows->frontToBack()) {
        if (w->pid != pid || w->isAuxiliary())
            continue;
        if (!w->minimized) {
            target = w;
            break;
        }
        if (!target)
            target = w;
    }
    if (target)
        act(QStringLiteral("activate"), {target->id});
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
