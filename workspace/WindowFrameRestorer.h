#pragma once

#include "model/WindowSnapshot.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/WindowServer.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace pellory {

/**
 * The delayed window work of a restore: places, stacks and focuses the live
 * windows of the saved apps. A small copyable value, so that a background task
 * can own it after the restore service is gone; the referenced platform
 * objects must outlive every such task. Blocking: runs on a background worker.
 */
class WindowFrameRestorer {
public:
    /** A live window and the process that owns it. */
    struct LiveWindow {
        WindowId id = 0;
        ProcessId pid = 0;
        bool operator==(const LiveWindow&) const = default;
    };

    WindowFrameRestorer(WindowServer& windows, Scheduler& scheduler, const Clock& clock,
                        Duration pollingTimeout, Duration pollingInterval, Duration raiseInterval);

    /**
     * Every running process with an app's identifier counts as that app. First
     * waits, for all apps at once and at most the polling timeout: an app in
     * `coldStarted` (launched by this restore) until it shows as many windows as
     * were saved for it, any other running app until it shows one; an app that
     * is neither running nor cold-started is skipped. Pairs each app's saved
     * windows with its live windows (see pairWindows) and sets every frame in
     * one request. Then per app, the app of the backmost saved window first and
     * that of the frontmost last, raises its windows from the back. Finally
     * activates the app of the frontmost saved window and puts the pointer at
     * the centre of that window. Answers the saved windows whose live window
     * did not take its frame.
     */
    std::vector<WindowSnapshot> restoreWindowFrames(const std::vector<WindowSnapshot>& windows,
                                                    const QSet<QString>& coldStarted = {}) const;

    /**
     * The windows of all `processes` of one app, front first across processes
     * (empty when none can be read). Windows not on screen (minimised, on another
     * desktop) follow the on-screen ones, in their process's order.
     */
    std::vector<LiveWindow> liveWindows(const std::vector<ProcessId>& processes) const;

private:
    struct AppGroup;
    void waitForWindows(std::vector<AppGroup>& groups) const;
    void look(AppGroup& group, const std::vector<RunningApplication>& running) const;
    void pair(std::vector<AppGroup>& groups) const;
    /** Sets every paired window's frame; answers the saved windows not placed. */
    std::vector<WindowSnapshot> place(const std::vector<AppGroup>& groups) const;
    void raise(const AppGroup& group) const;
    /**
     * The frame to give `window` for a saved frame; a part that is not finite is
     * taken from the window's frame now (nullopt: nothing to set).
     */
    std::optional<QRectF> targetFrame(const RectCodable& saved, WindowId window) const;
    void focusFrontmost(const std::vector<WindowSnapshot>& windows,
                        const std::vector<AppGroup>& groups) const;

    WindowServer* m_windows;
    Scheduler* m_scheduler;
    const Clock* m_clock;
    Duration m_pollingTimeout;
    Duration m_pollingInterval;
    Duration m_raiseInterval;
};

} // namespace pellory
