#include "workspace/WindowFrameRestorer.h"

#include <QPointF>
#include <QSizeF>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace pellory {

WindowFrameRestorer::WindowFrameRestorer(WindowServer& windows, Scheduler& scheduler, const Clock& clock,
                                         Duration pollingTimeout, Duration pollingInterval,
                                         Duration raiseInterval)
    : m_windows(&windows), m_scheduler(&scheduler), m_clock(&clock), m_pollingTimeout(pollingTimeout),
      m_pollingInterval(pollingInterval), m_raiseInterval(raiseInterval) {}

std::optional<RunningApplication>
WindowFrameRestorer::firstRunningInstance(const QString& bundleIdentifier) const {
    for (const RunningApplication& app : m_windows->runningApplications()) {
        if (app.bundleIdentifier == bundleIdentifier)
            return app;
    }
    return std::nullopt;
}

void WindowFrameRestorer::restoreWindowFrames(const std::vector<WindowSnapshot>& windows) const {
    // Groups in order of first appearance, each keeping the list order.
    std::vector<std::vector<WindowSnapshot>> groups;
    for (const WindowSnapshot& window : windows) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
            return g.front().bundleIdentifier == window.bundleIdentifier;
        });
        if (group == groups.end())
            groups.push_back({window});
        else
            group->push_back(window);
    }
    // Each group ends with its windows raised, so the group raised last ends on
    // top: take the group whose front window was furthest back first, and the
    // one holding the frontmost window last. Apps whose windows were not
    // interleaved then come back in their saved stacking order.
    const auto frontOrder = [](const std::vector<WindowSnapshot>& group) {
        return std::min_element(
                   group.begin(), group.end(),
                   [](const WindowSnapshot& a, const WindowSnapshot& b) { return a.order < b.order; })
            ->order;
    };
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const auto& a, const auto& b) { return frontOrder(a) > frontOrder(b); });

    for (std::vector<WindowSnapshot>& group : groups) {
        std::optional<RunningApplication> app = firstRunningInstance(group.front().bundleIdentifier);
        if (!app)
            continue;
        std::optional<std::vector<WindowId>> live = waitForWindows(app->pid, m_pollingTimeout);
        if (!live)
            continue;
        std::stable_sort(group.begin(), group.end(),
                         [](const WindowSnapshot& a, const WindowSnapshot& b) { return a.order < b.order; });

        // Pairing is by position only: the saved order against the live stacking order.
        for (std::size_t i = 0; i < group.size() && i < live->size(); ++i) {
            const RectCodable& frame = group[i].frame;
            if (std::isfinite(frame.x) && std::isfinite(frame.y))
                m_windows->setWindowPosition((*live)[i], QPointF(frame.x, frame.y));
            if (std::isfinite(frame.width) && std::isfinite(frame.height))
                m_windows->setWindowSize((*live)[i], QSizeF(std::abs(frame.width), std::abs(frame.height)));
        }

        // Raising from the back leaves live window 0 on top.
        for (std::size_t k = group.size(); k-- > 0;) {
            auto first = std::find_if(group.begin(), group.end(),
                                      [&](const WindowSnapshot& w) { return w.id == group[k].id; });
            const auto j = static_cast<std::size_t>(first - group.begin());
            if (j < live->size()) {
                m_windows->raiseWindow((*live)[j]);
                m_scheduler->sleepFor(m_raiseInterval);
            }
        }
    }

    if (windows.empty())
        return;
    auto front =
        std::min_element(windows.begin(), windows.end(),
                         [](const WindowSnapshot& a, const WindowSnapshot& b) { return a.order < b.order; });
    std::optional<RunningApplication> app = firstRunningInstance(front->bundleIdentifier);
    if (!app)
        return;
    m_windows->activateApplication(app->pid);
    std::optional<std::vector<WindowId>> appWindows = m_windows->applicationWindows(app->pid);
    if (!appWindows || appWindows->empty())
        return;
    if (std::optional<QRectF> frame = m_windows->windowFrame(appWindows->front()))
        m_windows->warpPointer(frame->center());
}

std::optional<std::vector<WindowId>> WindowFrameRestorer::waitForWindows(ProcessId pid,
                                                                         Duration timeout) const {
    const QDateTime deadline =
        m_clock->now().addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count());
    while (true) {
        std::optional<std::vector<WindowId>> windows = m_windows->applicationWindows(pid);
        if (windows && !windows->empty())
            return windows;
        m_scheduler->sleepFor(m_pollingInterval);
        if (!(m_clock->now() < deadline) || m_windows->isTerminated(pid))
            break;
    }
    return m_windows->applicationWindows(pid);
}

} // namespace pellory
