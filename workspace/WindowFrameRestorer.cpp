#include "workspace/WindowFrameRestorer.h"

#include "workspace/WindowPairing.h"

#include <QPointF>
#include <QSizeF>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace pellory {

/** One app's saved windows and what the wait found of it. */
struct WindowFrameRestorer::AppGroup {
    QString bundleIdentifier;
    std::vector<WindowSnapshot> saved; ///< sorted by `order`, list order kept for equal values
    bool coldStarted = false;
    std::vector<ProcessId> processes;
    std::vector<LiveWindow> live;
    /** Per saved window, the index of its live window. */
    std::vector<std::optional<std::size_t>> pairs;
    bool settled = false;

    /** How many live windows end the wait for this app. */
    std::size_t wanted() const { return coldStarted ? saved.size() : 1; }
};

namespace {

bool byOrder(const WindowSnapshot& a, const WindowSnapshot& b) {
    return a.order < b.order;
}

std::vector<ProcessId> processesOf(const QString& bundleIdentifier,
                                   const std::vector<RunningApplication>& running) {
    std::vector<ProcessId> pids;
    for (const RunningApplication& app : running) {
        if (app.bundleIdentifier == bundleIdentifier)
            pids.push_back(app.pid);
    }
    return pids;
}

} // namespace

WindowFrameRestorer::WindowFrameRestorer(WindowServer& windows, Scheduler& scheduler, const Clock& clock,
                                         Duration pollingTimeout, Duration pollingInterval,
                                         Duration raiseInterval)
    : m_windows(&windows), m_scheduler(&scheduler), m_clock(&clock), m_pollingTimeout(pollingTimeout),
      m_pollingInterval(pollingInterval), m_raiseInterval(raiseInterval) {}

std::vector<WindowSnapshot> WindowFrameRestorer::restoreWindowFrames(const std::vector<WindowSnapshot>& windows,
                                                                     const QSet<QString>& coldStarted) const {
    if (windows.empty())
        return {};

    // Groups in order of first appearance, each keeping the list order.
    std::vector<AppGroup> groups;
    for (const WindowSnapshot& window : windows) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const AppGroup& g) {
            return g.bundleIdentifier == window.bundleIdentifier;
        });
        if (group == groups.end()) {
            AppGroup fresh;
            fresh.bundleIdentifier = window.bundleIdentifier;
            fresh.coldStarted = coldStarted.contains(window.bundleIdentifier);
            group = groups.insert(groups.end(), std::move(fresh));
        }
        group->saved.push_back(window);
    }
    for (AppGroup& group : groups)
        std::stable_sort(group.saved.begin(), group.saved.end(), byOrder);
    // Each group ends with its windows raised, so the group raised last ends on
    // top: take the group whose front window was furthest back first, and the
    // one holding the frontmost window last. Apps whose windows were not
    // interleaved then come back in their saved stacking order.
    std::stable_sort(groups.begin(), groups.end(), [](const AppGroup& a, const AppGroup& b) {
        return a.saved.front().order > b.saved.front().order;
    });

    waitForWindows(groups);
    pair(groups);
    std::vector<WindowSnapshot> unplaced = place(groups);
    for (const AppGroup& group : groups)
        raise(group);
    focusFrontmost(windows, groups);
    return unplaced;
}

void WindowFrameRestorer::pair(std::vector<AppGroup>& groups) const {
    // Titles tell an app's windows apart only where it shows more than one:
    // every title needed is read in one request.
    std::vector<WindowId> asked;
    for (const AppGroup& group : groups) {
        if (group.live.size() > 1) {
            for (const LiveWindow& w : group.live)
                asked.push_back(w.id);
        }
    }
    std::vector<std::optional<QString>> titles;
    if (!asked.empty())
        titles = m_windows->windowTitles(asked);
    titles.resize(asked.size());
    std::size_t next = 0;
    for (AppGroup& group : groups) {
        std::vector<QString> saved;
        for (const WindowSnapshot& w : group.saved)
            saved.push_back(w.title);
        std::vector<std::optional<QString>> live(group.live.size());
        if (group.live.size() > 1) {
            for (std::optional<QString>& title : live)
                title = titles[next++];
        }
        group.pairs = pairWindows(saved, live);
    }
}

void WindowFrameRestorer::waitForWindows(std::vector<AppGroup>& groups) const {
    const QDateTime deadline = m_clock->now().addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(m_pollingTimeout).count());
    std::vector<RunningApplication> running = m_windows->runningApplications();
    std::vector<AppGroup*> pending;
    for (AppGroup& group : groups) {
        group.processes = processesOf(group.bundleIdentifier, running);
        // Nothing will start an app that is not running unless this restore launched it.
        if (!group.processes.empty() || group.coldStarted)
            pending.push_back(&group);
    }
    // All apps are waited for together, so one slow app delays the others by
    // the polling bound at most once, not once per app.
    const auto anyColdIn = [](const std::vector<AppGroup*>& list) {
        return std::any_of(list.begin(), list.end(), [](const AppGroup* g) { return g->coldStarted; });
    };
    const auto dropSettled = [&] { std::erase_if(pending, [](const AppGroup* g) { return g->settled; }); };
    bool firstLook = true;
    while (!pending.empty()) {
        // A launched app shows up as new processes; the others keep the processes
        // seen at the start.
        if (!firstLook && anyColdIn(pending))
            running = m_windows->runningApplications();
        firstLook = false;
        for (AppGroup* group : pending) {
            look(*group, running);
            group->settled = group->live.size() >= group->wanted();
        }
        dropSettled();
        if (pending.empty())
            break;

        m_scheduler->sleepFor(m_pollingInterval);
        const bool expired = !(m_clock->now() < deadline);
        std::vector<AppGroup*> ending;
        for (AppGroup* group : pending) {
            const bool gone = !group->coldStarted &&
                              std::all_of(group->processes.begin(), group->processes.end(),
                                          [&](ProcessId pid) { return m_windows->isTerminated(pid); });
            if (expired || gone)
                ending.push_back(group);
        }
        if (ending.empty())
            continue;
        // One last look, which may find nothing.
        if (anyColdIn(ending))
            running = m_windows->runningApplications();
        for (AppGroup* group : ending) {
            look(*group, running);
            group->settled = true;
        }
        dropSettled();
    }
}

void WindowFrameRestorer::look(AppGroup& group, const std::vector<RunningApplication>& running) const {
    if (group.coldStarted)
        group.processes = processesOf(group.bundleIdentifier, running);
    group.live = liveWindows(group.processes);
}

std::vector<WindowFrameRestorer::LiveWindow>
WindowFrameRestorer::liveWindows(const std::vector<ProcessId>& processes) const {
    std::vector<LiveWindow> live;
    int processesWithWindows = 0;
    for (ProcessId pid : processes) {
        const std::optional<std::vector<WindowId>> windows = m_windows->applicationWindows(pid);
        if (!windows || windows->empty())
            continue;
        ++processesWithWindows;
        for (WindowId id : *windows)
            live.push_back({id, pid});
    }
    if (processesWithWindows < 2)
        return live;
    // Each process lists only its own windows; how they interleave with each
    // other's only the on-screen list says.
    const std::vector<WindowListEntry> onScreen = m_windows->onScreenWindows();
    std::unordered_map<WindowId, std::size_t> rank;
    for (std::size_t i = 0; i < onScreen.size(); ++i)
        rank.emplace(onScreen[i].id, i);
    const auto rankOf = [&](const LiveWindow& w) {
        auto it = rank.find(w.id);
        return it == rank.end() ? std::numeric_limits<std::size_t>::max() : it->second;
    };
    std::stable_sort(live.begin(), live.end(),
                     [&](const LiveWindow& a, const LiveWindow& b) { return rankOf(a) < rankOf(b); });
    return live;
}

std::optional<QRectF> WindowFrameRestorer::targetFrame(const RectCodable& saved, WindowId window) const {
    const bool position = std::isfinite(saved.x) && std::isfinite(saved.y);
    const bool size = std::isfinite(saved.width) && std::isfinite(saved.height);
    const QSizeF savedSize(std::abs(saved.width), std::abs(saved.height));
    if (position && size)
        return QRectF(QPointF(saved.x, saved.y), savedSize);
    if (!position && !size)
        return std::nullopt;
    // Half a frame sets that half: the window keeps the other as it is now.
    const std::optional<QRectF> current = m_windows->windowFrame(window);
    if (!current)
        return std::nullopt;
    return position ? QRectF(QPointF(saved.x, saved.y), current->size())
                    : QRectF(current->topLeft(), savedSize);
}

std::vector<WindowSnapshot> WindowFrameRestorer::place(const std::vector<AppGroup>& groups) const {
    // Every frame in one request: the platform sends them together and waits
    // once for all of them to land.
    std::vector<WindowPlacement> placements;
    std::vector<const WindowSnapshot*> placedFor;
    for (const AppGroup& group : groups) {
        for (std::size_t i = 0; i < group.saved.size(); ++i) {
            if (!group.pairs[i])
                continue;
            const WindowId live = group.live[*group.pairs[i]].id;
            if (std::optional<QRectF> frame = targetFrame(group.saved[i].frame, live)) {
                placements.push_back({live, *frame});
                placedFor.push_back(&group.saved[i]);
            }
        }
    }
    if (placements.empty())
        return {};
    const std::vector<WindowId> missed = m_windows->setWindowFrames(placements);
    std::vector<WindowSnapshot> unplaced;
    for (std::size_t k = 0; k < placements.size(); ++k) {
        if (std::find(missed.begin(), missed.end(), placements[k].window) != missed.end())
            unplaced.push_back(*placedFor[k]);
    }
    return unplaced;
}

void WindowFrameRestorer::raise(const AppGroup& group) const {
    // Raising from the back leaves the frontmost saved window on top.
    const std::vector<WindowSnapshot>& saved = group.saved;
    for (std::size_t k = saved.size(); k-- > 0;) {
        auto first = std::find_if(saved.begin(), saved.end(),
                                  [&](const WindowSnapshot& w) { return w.id == saved[k].id; });
        const auto j = static_cast<std::size_t>(first - saved.begin());
        if (group.pairs[j]) {
            m_windows->raiseWindow(group.live[*group.pairs[j]].id);
            m_scheduler->sleepFor(m_raiseInterval);
        }
    }
}

void WindowFrameRestorer::focusFrontmost(const std::vector<WindowSnapshot>& windows,
                                         const std::vector<AppGroup>& groups) const {
    auto front = std::min_element(windows.begin(), windows.end(), byOrder);
    auto group = std::find_if(groups.begin(), groups.end(), [&](const AppGroup& g) {
        return g.bundleIdentifier == front->bundleIdentifier;
    });
    if (group == groups.end() || group->processes.empty())
        return;
    WindowId target = 0;
    if (!group->saved.empty() && group->pairs.front()) {
        // The raises left the frontmost saved window on top, its app's other
        // windows behind it in their saved order: focusing that one window
        // keeps all of that, however far the window manager still lags behind
        // the raises.
        target = group->live[*group->pairs.front()].id;
        m_windows->focusWindow(target);
    } else {
        // Activating the app keeps its windows' order among themselves.
        m_windows->activateApplication(group->processes);
        std::optional<std::vector<WindowId>> appWindows = m_windows->applicationWindows(group->processes.front());
        if (!appWindows || appWindows->empty())
            return;
        target = appWindows->front();
    }
    if (std::optional<QRectF> frame = m_windows->windowFrame(target))
        m_windows->warpPointer(frame->center());
}

} // namespace pellory
