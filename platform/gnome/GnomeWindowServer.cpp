/*
 * Turns questions about windows and apps, and commands on them, into calls to the GNOME Shell
 * extension over m_channel. A question takes one fresh snapshot() and filters it in memory, so
 * that an answer about several windows comes from a single moment. Commands that choose their
 * windows pick ids from such a snapshot and hand them to act(); frames go through placeOnce(),
 * which needs the snapshot's origin. Replies pass through remember() for lastError(). m_mutex
 * covers only the two stored strings and is not held during a call to the shell, so a slow shell
 * does not block their readers.
 */
#include "platform/gnome/GnomeWindowServer.h"

#include "platform/ProcessLiveness.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QLoggingCategory>
#include <algorithm>
#include <thread>
#include <unistd.h>

namespace pellory {

namespace {

// Debug lines (what was installed or enabled) only on request: commands print their own outcome.
Q_LOGGING_CATEGORY(lcGnome, "pellory.gnome", QtInfoMsg)

// A Wayland client answers a new size within tens to hundreds of
// milliseconds; one that never does (or takes another size) costs this long.
constexpr quint32 kSettleBoundMs = 1000;
// The shell lists windows between frames of its own main loop, which a desktop
// busy mapping or animating many windows keeps for seconds: a capture rather
// waits than fails. A shell that quit fails the call at once whatever the bound.
constexpr std::chrono::seconds kListingBound(10);

// QtDBus hands over a nested container as a QDBusArgument still to be read. A value of another
// kind gives an empty list rather than an error.
QList<QVariantMap> mapsOf(const QVariant& value) {
    QList<QVariantMap> maps;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument >> maps;
    }
    return maps;
}

// The map may come undecoded, as a QDBusArgument, or already as a QVariantMap; toMap() makes an
// empty map of anything it cannot convert.
QVariantMap mapOf(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        QVariantMap map;
        value.value<QDBusArgument>() >> map;
        return map;
    }
    return value.toMap();
}

std::vector<WindowId> idsOf(const QVariant& value) {
    std::vector<WindowId> ids;
    QList<qulonglong> list;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> list;
    else
        list = value.value<QList<qulonglong>>();
    for (qulonglong id : list)
        ids.push_back(id);
    return ids;
}

// qulonglong travels as D-Bus type t, so the list goes out as the array "at". The order of the ids
// is kept, which activateApplication() relies on.
QVariant idList(const std::vector<WindowId>& windows) {
    QList<qulonglong> list;
    for (WindowId id : windows)
        list.append(id);
    return QVariant::fromValue(list);
}

/** One frame of a SetFrames request: (tiiii). */
struct FrameRequest {
    qulonglong window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

// The order of the fields is the wire format: window as t, then x, y, width and height as i.
// Swapping two of the ints would still match the signature and place windows wrongly without an
// error.
QDBusArgument& operator<<(QDBusArgument& argument, const FrameRequest& frame) {
    argument.beginStructure();
    argument << frame.window << frame.x << frame.y << frame.width << frame.height;
    argument.endStructure();
    return argument;
}

// qDBusRegisterMetaType() needs both directions, so this reader exists although frames are only
// sent here. It has to follow the writer's field order.
const QDBusArgument& operator>>(const QDBusArgument& argument, FrameRequest& frame) {
    argument.beginStructure();
    argument >> frame.window >> frame.x >> frame.y >> frame.width >> frame.height;
    argument.endStructure();
    return argument;
}

// QtDBus can marshal these types only once they are registered. The static's initialiser runs once
// per process, even when servers are constructed on several threads.
void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<FrameRequest>();
        qDBusRegisterMetaType<QList<FrameRequest>>();
        qDBusRegisterMetaType<QList<qulonglong>>();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        return true;
    }();
    (void)registered;
}

} // namespace

GnomeWindowServer::GnomeWindowServer(GnomeShellChannel& channel, AppIdentityResolver& identities)
    : m_channel(channel), m_identities(identities) {
    registerTypes();
}

// Successful replies come here too, so that their error replaces that of an earlier failure. With
// several threads calling, the reply that gets here last wins.
void GnomeWindowServer::remember(const GnomeShellReply& reply) {
    const std::lock_guard lock(m_mutex);
    m_lastError = reply.error;
}

QString GnomeWindowServer::lastError() const {
    const std::lock_guard lock(m_mutex);
    return m_lastError;
}

bool GnomeWindowServer::isTrusted(bool prompt) {
    const GnomeExtensionVerdict verdict = extensionStatus(prompt);
    if (verdict.state != GnomeExtensionVerdict::State::ready)
        qCInfo(lcGnome).noquote() << "window control unavailable:" << verdict.reason;
    // Locked only after extensionStatus() has returned: it takes the same non-recursive mutex
    // through remember() and would deadlock under it.
    const std::lock_guard lock(m_mutex);
    m_untrustedReason = verdict.reason;
    return verdict.state == GnomeExtensionVerdict::State::ready;
}

QString GnomeWindowServer::untrustedReason() const {
    const std::lock_guard lock(m_mutex);
    return m_untrustedReason;
}

// Asks the shell with GetInfo, then lets gather() and judge() make a verdict of the outcome.
// Without `prompt` that verdict is the result. With it, a missing or outdated extension is
// installed, or a disabled one enabled; only the second path can still end in ready, when the
// shell starts the extension within the wait below.
GnomeExtensionVerdict GnomeWindowServer::extensionStatus(bool prompt) {
    const auto answers = [this] {
        const GnomeShellReply reply = m_channel.call(QStringLiteral("GetInfo"));
        remember(reply);
        return reply;
    };
    const GnomeShellReply reply = answers();
    GnomeExtensionFacts facts = GnomeExtensionStatus::gather(bool(reply), reply.error);
    GnomeExtensionVerdict verdict = GnomeExtensionStatus::judge(facts);
    if (!prompt)
        return verdict;
    const bool outOfDate = facts.shellState == GnomeExtensionStatus::stateOutOfDate;
    // Installing is tried only when one of the two conditions holds. If it fails, control goes on
    // to the checks below, where a notInstalled verdict is returned unchanged.
    if ((verdict.state == GnomeExtensionVerdict::State::notInstalled || outOfDate) &&
        GnomeExtensionStatus::installForUser(facts.shellMajor)) {
        // A shell loads a newly installed extension only when it starts: enabling
        // it now makes the next login load it.
        qCDebug(lcGnome) << "installed Pellory's GNOME Shell extension for this user";
        GnomeExtensionStatus::enableForUser();
        return {GnomeExtensionVerdict::State::needsLogin,
                QStringLiteral("Pellory has installed its GNOME Shell extension for you: log out and back in "
                               "once so that GNOME Shell loads it")};
    }
    // Only an extension that is merely not enabled can be helped from here on. With
    // userExtensionsOff set the settings stay untouched and the caller gets the verdict as it was.
    if (verdict.state != GnomeExtensionVerdict::State::notEnabled || facts.userExtensionsOff)
        return verdict;
    if (!GnomeExtensionStatus::enableForUser()) {
        qCWarning(lcGnome) << "cannot enable Pellory's GNOME Shell extension: the shell's settings are not writable";
        return verdict;
    }
    qCDebug(lcGnome) << "enabled Pellory's GNOME Shell extension for this user";
    if (facts.shellState) {
        // The shell found the extension when it started and starts it as soon
        // as it reads the setting.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Asks again about every 50 ms, at most some 40 times in the 2 seconds. The deadline is
        // checked between calls, so a slow last call can run past it.
        while (std::chrono::steady_clock::now() < deadline) {
            if (answers())
                return {GnomeExtensionVerdict::State::ready, {}};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Reached when the shell reported no state for the extension, and also when it did but the
    // extension gave no answer in time.
    return {GnomeExtensionVerdict::State::needsLogin,
            QStringLiteral("Pellory has enabled its GNOME Shell extension: log out and back in once so that "
                           "GNOME Shell loads it")};
}

// nullopt means that the listing failed; a desktop without windows is a snapshot with an empty
// list. Callers such as isTerminated() depend on the difference.
std::optional<GnomeWindowSnapshot> GnomeWindowServer::snapshot() {
    const GnomeShellReply reply = m_channel.call(QStringLiteral("GetWindows"), {}, kListingBound);
    remember(reply);
    // The answer must have exactly two arguments, the general facts and then the windows: both are
    // read by position below.
    if (!reply || reply.arguments.size() != 2) {
        qCWarning(lcGnome).noquote() << "cannot list windows:"
                                     << (reply ? QStringLiteral("unexpected answer") : reply.error);
        return std::nullopt;
    }
    return GnomeWindowSnapshot::fromReply(mapOf(reply.arguments.at(0)), mapsOf(reply.arguments.at(1)));
}

// Groups the windows by process. Windows of pids 7, 9, 7 from front to back give the apps 7 and 9,
// the one with the frontmost window first. `order` keeps this sequence because a QHash iterates in
// no useful order. Windows without a pid are left out.
std::vector<RunningApplication> GnomeWindowServer::applicationsOf(const GnomeWindowSnapshot& snapshot,
                                                                  std::optional<ProcessId> only) {
    std::vector<ProcessId> order;
    QHash<ProcessId, std::vector<const GnomeWindow*>> windowsByPid;
    for (const GnomeWindow& w : snapshot.windows) {
        if (!w.pid || (only && *w.pid != *only))
            continue;
        auto& list = windowsByPid[*w.pid];
        if (list.empty())
            order.push_back(*w.pid);
        // Points into the snapshot, which the caller keeps alive until this method returns.
        list.push_back(&w);
    }
    std::vector<RunningApplication> apps;
    for (ProcessId pid : order) {
        const auto& windows = windowsByPid[pid];
        std::optional<AppIdentity> identity;
        // The windows of one process can give different hints. The first identity stands until a
        // window resolves to an installed app, which ends the search; if none does, the frontmost
        // window's identity is used.
        for (const GnomeWindow* w : windows) {
            AppIdentity candidate = m_identities.resolve(w->ownerHints());
            if (!identity || (candidate.installed && !identity->installed))
                identity = candidate;
            if (identity->installed)
                break;
        }
        RunningApplication app;
        app.pid = pid;
        // The identity is set by now: a pid enters `order` together with its first window, so the
        // loop above ran at least once.
        app.bundleIdentifier = identity->bundleIdentifier;
        app.localizedName = identity->localizedName;
        app.isRegular = std::any_of(windows.begin(), windows.end(),
                                    [](const GnomeWindow* w) { return w->isRegular(); });
        apps.push_back(std::move(app));
    }
    return apps;
}

// Processes without a bundle identifier are left out, so looking them up gives an empty string,
// which the callers take as an unknown app. If a pid occurs twice, the later entry counts.
QHash<ProcessId, QString> GnomeWindowServer::appOfProcesses(const std::vector<RunningApplication>& running) {
    QHash<ProcessId, QString> apps;
    for (const RunningApplication& app : running) {
        if (app.bundleIdentifier)
            apps.insert(app.pid, *app.bundleIdentifier);
    }
    return apps;
}

// Processes are known only through their windows, so one without any is not listed. A failed
// listing gives the same empty result as a desktop without windows.
std::vector<RunningApplication> GnomeWindowServer::runningApplications() {
    const auto windows = snapshot();
    return windows ? applicationsOf(*windows, std::nullopt) : std::vector<RunningApplication>{};
}

std::optional<RunningApplication> GnomeWindowServer::frontmostApplication() {
    const auto windows = snapshot();
    if (!windows || !windows->active)
        return std::nullopt;
    const GnomeWindow* active = windows->find(*windows->active);
    if (!active || !active->pid)
        return std::nullopt;
    // Restricting this to the active window's process saves resolving the identities of the
    // others.
    auto apps = applicationsOf(*windows, active->pid);
    if (apps.empty())
        return std::nullopt;
    return apps.front();
}

std::vector<WindowListEntry> GnomeWindowServer::onScreenWindows() {
    const auto windows = snapshot();
    if (!windows)
        return {};
    std::vector<WindowListEntry> entries;
    for (const GnomeWindow& w : windows->windows) {
        // What a screenshot would show: no minimised windows, none of other
        // workspaces, no desktop background or popups.
        if (w.minimized || !w.onCurrentWorkspace || w.type == QLatin1String("desktop") ||
            w.type == QLatin1String("popup"))
            continue;
        WindowListEntry entry;
        entry.id = w.id;
        entry.ownerPid = w.pid;
        entry.bounds = windows->relative(w.frame);
        entry.name = w.title;
        entry.layer = w.layer();
        entries.push_back(std::move(entry));
    }
    return entries;
}

// An empty list means a living process without windows; nullopt means that the process is gone or
// that the windows could not be listed.
std::optional<std::vector<WindowId>> GnomeWindowServer::applicationWindows(ProcessId pid) {
    const auto windows = snapshot();
    if (!windows)
        return std::nullopt;
    std::vector<WindowId> ids;
    for (const GnomeWindow& w : windows->windows) {
        if (w.pid == pid)
            ids.push_back(w.id);
    }
    // Asked only when no window was found, as only then do the two cases need telling apart.
    if (ids.empty() && !processExists(pid))
        return std::nullopt;
    return ids;
}

// A process that lives on without a window counts as terminated too, as with an app that stays in
// the background after its last window closed. Minimised windows and those of other workspaces
// still count as windows.
bool GnomeWindowServer::isTerminated(ProcessId pid) {
    if (!processExists(pid))
        return true;
    const auto windows = snapshot();
    // Without a listing nothing shows that the windows are gone, so the app counts as still
    // running.
    if (!windows)
        return false;
    return std::none_of(windows->windows.begin(), windows->windows.end(),
                        [&](const GnomeWindow& w) { return w.pid == pid; });
}

std::optional<QRectF> GnomeWindowServer::windowFrame(WindowId window) {
    const auto windows = snapshot();
    if (!windows)
        return std::nullopt;
    const GnomeWindow* w = windows->find(window);
    if (!w)
        return std::nullopt;
    // The reverse of the shift in placeOnce(): with the origin at (1920, 0), a stage frame at
    // (2000, 50) is reported at (80, 50).
    return windows->relative(w->frame);
}

// The result has the length and order of `windows`. An id that is not listed leaves its entry at
// nullopt, which differs from the empty string of a window without a title; a failed listing
// leaves all entries so.
std::vector<std::optional<QString>> GnomeWindowServer::windowTitles(const std::vector<WindowId>& windows) {
    std::vector<std::optional<QString>> titles(windows.size());
    const auto listed = snapshot();
    if (!listed)
        return titles;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (const GnomeWindow* w = listed->find(windows[i]))
            titles[i] = w->title;
    }
    return titles;
}

std::vector<WindowId> GnomeWindowServer::placeOnce(const std::vector<WindowPlacement>& placements, QPoint origin) {
    QList<FrameRequest> frames;
    for (const WindowPlacement& p : placements) {
        // normalized() turns a negative width or height into a positive one by moving the corner,
        // and toRect() rounds to the whole numbers that the request carries. The origin then leads
        // to stage coordinates: (80, 50) with the origin at (1920, 0) becomes (2000, 50).
        const QRect target = p.frame.normalized().toRect().translated(origin);
        frames.append({p.window, target.x(), target.y(), target.width(), target.height()});
    }
    // The call may take 4000 ms, 3000 more than the shell is given to let the windows settle. With
    // a shorter bound, one slow client would make the whole call look failed.
    const GnomeShellReply reply =
        m_channel.call(QStringLiteral("SetFrames"), {QVariant::fromValue(frames), kSettleBoundMs},
                       std::chrono::milliseconds(kSettleBoundMs + 3000));
    remember(reply);
    if (!reply || reply.arguments.size() != 1) {
        qCWarning(lcGnome).noquote() << "cannot place windows:"
                                     << (reply ? QStringLiteral("unexpected answer") : reply.error);
        // Nothing tells which windows moved, so all count as missed and the caller may send them
        // again.
        std::vector<WindowId> all;
        for (const WindowPlacement& p : placements)
            all.push_back(p.window);
        return all;
    }
    return idsOf(reply.arguments.at(0));
}

std::vector<WindowId> GnomeWindowServer::setWindowFrames(const std::vector<WindowPlacement>& placements) {
    if (placements.empty())
        return {};
    // Frames are measured from the primary monitor, which the listing tells.
    const auto windows = snapshot();
    // Without the origin the frames cannot be turned into stage coordinates, so nothing is sent
    // and every window is reported as missed.
    if (!windows) {
        std::vector<WindowId> all;
        for (const WindowPlacement& p : placements)
            all.push_back(p.window);
        return all;
    }
    std::vector<WindowId> missed = placeOnce(placements, windows->origin);
    if (missed.empty())
        return missed;
    // A client may have been busy; a second request after it answered lands the frame.
    std::vector<WindowPlacement> again;
    // After a failed first call this selects every placement, so the whole request is repeated.
    // Both tries use the origin of the one listing above.
    for (const WindowPlacement& p : placements) {
        if (std::find(missed.begin(), missed.end(), p.window) != missed.end())
            again.push_back(p);
    }
    qCDebug(lcGnome) << again.size() << "windows did not take their frames; sending them again";
    // Only the second answer is returned. Windows that landed at the first try are not checked
    // again.
    return placeOnce(again, windows->origin);
}

// An empty selection ends here without a call, so callers need not check theirs. A failure is only
// logged and kept for lastError(), as the commands return nothing.
void GnomeWindowServer::act(const QString& operation, const std::vector<WindowId>& windows) {
    if (windows.empty())
        return;
    const GnomeShellReply reply = m_channel.call(QStringLiteral("Act"), {operation, idList(windows)});
    remember(reply);
    if (!reply)
        qCWarning(lcGnome).noquote() << "cannot" << operation << "windows:" << reply.error;
}

void GnomeWindowServer::raiseWindow(WindowId window) {
    act(QStringLiteral("raise"), {window});
}

void GnomeWindowServer::focusWindow(WindowId window) {
    act(QStringLiteral("activate"), {window});
}

void GnomeWindowServer::activateApplication(const std::vector<ProcessId>& processes) {
    const auto windows = snapshot();
    if (!windows)
        return;
    const auto owns = [&](const GnomeWindow& w) {
        return w.pid && std::find(processes.begin(), processes.end(), *w.pid) != processes.end();
    };
    // The windows the user could work in, back to front, so that they keep
    // their order; a minimised one only when there is nothing else.
    std::vector<WindowId> shown;
    std::optional<WindowId> minimised;
    for (const GnomeWindow& w : windows->windows) {
        if (!owns(w) || w.isAuxiliary())
            continue;
        // Inserting at the front reverses the listing: A, B, C from front to back become C, B, A,
        // so that A comes last and ends on top. An unminimised window of another workspace is in
        // neither group.
        if (!w.minimized && w.onCurrentWorkspace)
            shown.insert(shown.begin(), w.id);
        else if (!minimised && w.minimized)
            minimised = w.id;
    }
    if (shown.empty() && minimised)
        shown.push_back(*minimised);
    act(QStringLiteral("activate"), shown);
}

void GnomeWindowServer::warpPointer(QPointF /*point: Wayland lets no client move the pointer*/) {}

// Minimises what belongs to none of the `kept` apps, on every workspace. A window's app is found
// through its pid in `running`, so windows of processes missing there are minimised as well.
void GnomeWindowServer::hideOtherApplications(const QStringList& kept,
                                              const std::vector<RunningApplication>& running) {
    const auto windows = snapshot();
    if (!windows)
        return;
    const QHash<ProcessId, QString> apps = appOfProcesses(running);
    const ProcessId own = ::getpid();
    std::vector<WindowId> hidden;
    for (const GnomeWindow& w : windows->windows) {
        if (w.pid == own || w.minimized)
            continue;
        // A window whose owner is unknown belongs to no app of the workspace.
        const QString app = w.pid ? apps.value(*w.pid) : QString();
        if (!app.isEmpty() && kept.contains(app))
            continue;
        // Narrower than isAuxiliary(): toolbars, menus and splash windows are minimised along with
        // the rest.
        if (w.type == QLatin1String("dock") || w.type == QLatin1String("desktop") ||
            w.type == QLatin1String("popup") || w.type == QLatin1String("notification"))
            continue;
        hidden.push_back(w.id);
    }
    act(QStringLiteral("minimize"), hidden);
}

void GnomeWindowServer::showApplicationWindows(const QStringList& bundleIdentifiers,
                                               const std::vector<RunningApplication>& running) {
    if (bundleIdentifiers.isEmpty())
        return;
    const auto windows = snapshot();
    if (!windows)
        return;
    const QHash<ProcessId, QString> apps = appOfProcesses(running);
    std::vector<WindowId> shown;
    for (const GnomeWindow& w : windows->windows) {
        const QString app = w.pid ? apps.value(*w.pid) : QString();
        // Windows already in view are left out, so they are not touched. The test for an empty
        // name keeps windows of unknown owners out, whatever the list holds.
        if (!app.isEmpty() && bundleIdentifiers.contains(app) && !w.isAuxiliary() &&
            (w.minimized || !w.onCurrentWorkspace))
            shown.push_back(w.id);
    }
    act(QStringLiteral("show"), shown);
}

// Works in two passes over one snapshot: the first collects the X windows so that a single
// question to Xwayland covers them, the second picks what to close. Wayland windows need no such
// check.
void GnomeWindowServer::terminateApplication(ProcessId pid) {
    const auto windows = snapshot();
    if (!windows)
        return;
    std::vector<uint32_t> x11Windows;
    for (const GnomeWindow& w : windows->windows) {
        // An unknown X window is 0, which is no valid window: its protocols cannot be read, and
        // the second pass skips it.
        if (w.pid == pid && w.xwayland)
            x11Windows.push_back(w.x11Window);
    }
    const std::unordered_set<uint32_t> polite = m_xwayland.acceptingDelete(x11Windows);
    std::vector<WindowId> closed;
    for (const GnomeWindow& w : windows->windows) {
        if (w.pid != pid)
            continue;
        // Mutter kills the client of an X11 window that cannot be asked to
        // close: such a window (or one whose protocols cannot be read) is left alone.
        if (w.xwayland && !polite.count(w.x11Window))
            continue;
        closed.push_back(w.id);
    }
    act(QStringLiteral("close"), closed);
}

} // namespace pellory
