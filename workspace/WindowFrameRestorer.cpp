#include "workspace/WindowFrameRestorer.h"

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

void WindowFrameRestorer::restoreWindowFrames(const std::vector<WindowSnapshot>& windows,
                                              const QSet<QString>& coldStarted) const {
    if (windows.empty())
        return;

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
    for (const AppGroup& group : groups)
        place(group);
    focusFrontmost(windows, groups);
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

void WindowFrameRestorer::place(const AppGroup& group) const {
    const std::vector<WindowSnapshot>& saved = group.saved;
    const std::vector<LiveWindow>& live = group.live;
    // Pairing is by position only: the saved order against the live stacking order.
    for (std::size_t i = 0; i < saved.size() && i < live.size(); ++i) {
        if (std::optional<QRectF> frame = targetFrame(saved[i].frame, live[i].id))
            m_windows->setWindowFrame(live[i].id, *frame);
    }

    // Raising from the back leaves live window 0 on top.
    for (std::size_t k = saved.size(); k-- > 0;) {
        auto first = std::find_if(saved.begin(), saved.end(),
                                  [&](const WindowSnapshot& w) { return w.id == saved[k].id; });
        const auto j = static_cast<std::size_t>(first - saved.begin());
        if (j < live.size()) {
            m_windows->raiseWindow(live[j].id);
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
    if (group == groups.end())
        return;
    // The frontmost saved window is its group's first, paired with live window 0,
    // which the raises left in front: the process showing it comes forward.
    if (!group->live.empty()) {
        m_windows->activateApplication(group->live.front().pid);
        if (std::optional<QRectF> frame = m_windows->windowFrame(group->live.front().id))
            m_windows->warpPointer(frame->center());
        return;
    }
    if (group->processes.empty())
        return;
    m_windows->activateApplication(group->processes.front());
    std::optional<std::vector<WindowId>> appWindows = m_windows->applicationWindows(group->processes.front());
    if (!appWindows || appWindows->empty())
        return;
    if (std::optional<QRectF> frame = m_windows->windowFrame(appWindows->front()))
        m_windows->warpPointer(frame->center());
}

} // namespace pellory
