#pragma once

#include "platform/Clock.h"
#include "platform/WindowServer.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <set>

namespace pellory::test {

/**
 * A window server in memory. Every call is recorded in order as one line of
 * text (e.g. "setWindowFrame 11 100,50 800x600") together with the virtual time of
 * the call. An app's window list can be scripted to appear at a later virtual
 * time, which needs the clock passed at construction.
 */
class FakeWindowServer : public WindowServer {
public:
    struct Call {
        QString text;
        std::chrono::milliseconds at; ///< virtual time since construction (0 without a clock)
    };

    explicit FakeWindowServer(const Clock* clock = nullptr) : m_clock(clock) {
        if (m_clock)
            m_origin = m_clock->now();
    }

    bool trusted = true;
    QString untrustedText; ///< what untrustedReason() says while not trusted
    std::vector<RunningApplication> apps;
    std::optional<RunningApplication> frontmost;
    std::vector<WindowListEntry> windowList;
    std::map<WindowId, QRectF> frames;
    /** Apps of `apps` that runningApplications() lists only from this virtual time on (a cold start). */
    std::map<ProcessId, std::chrono::milliseconds> listedFrom;
    /** Apps that answer nullopt for their window list. */
    std::set<ProcessId> unreadableApps;
    /** Window titles; windows not listed have none. */
    std::map<WindowId, QString> titles;
    /** Windows that stay where they are when given a frame (setWindowFrames reports them). */
    std::set<WindowId> refusesFrames;
    /** Apps that report themselves terminated (they stay in `apps` until the test removes them). */
    std::set<ProcessId> terminated;

    /** From `after` on (virtual time since construction), `pid` shows `windows`, front first. */
    void showWindows(ProcessId pid, std::vector<WindowId> windows,
                     std::chrono::milliseconds after = std::chrono::milliseconds(0)) {
        m_schedule[pid].push_back({after, std::move(windows)});
    }

    std::vector<Call> calls;
    /** One setWindowFrame call: the window and the frame asked for. */
    struct FrameCall {
        WindowId window = 0;
        QRectF frame;
        bool operator==(const FrameCall&) const = default;
    };
    /** Every setWindowFrame call, in order. */
    std::vector<FrameCall> frameCalls;
    /** The running applications handed to each hideOtherApplications / showApplicationWindows call. */
    std::vector<std::vector<RunningApplication>> hiddenWith, shownWith;
    /** The recorded call texts, optionally only those starting with `prefix`. */
    QStringList callTexts(const QString& prefix = QString()) const {
        QStringList texts;
        for (const Call& call : calls) {
            if (call.text.startsWith(prefix))
                texts.push_back(call.text);
        }
        return texts;
    }

    bool isTrusted(bool prompt) override {
        record(QStringLiteral("isTrusted %1").arg(prompt ? "prompt" : "noPrompt"));
        return trusted;
    }
    QString untrustedReason() const override { return trusted ? QString() : untrustedText; }
    std::vector<RunningApplication> runningApplications() override {
        record(QStringLiteral("runningApplications"));
        std::vector<RunningApplication> listed;
        for (const RunningApplication& app : apps) {
            auto from = listedFrom.find(app.pid);
            if (from == listedFrom.end() || elapsed() >= from->second)
                listed.push_back(app);
        }
        return listed;
    }
    std::optional<RunningApplication> frontmostApplication() override {
        record(QStringLiteral("frontmostApplication"));
        return frontmost;
    }
    std::vector<WindowListEntry> onScreenWindows() override {
        record(QStringLiteral("onScreenWindows"));
        return windowList;
    }
    std::optional<std::vector<WindowId>> applicationWindows(ProcessId pid) override {
        record(QStringLiteral("applicationWindows %1").arg(pid));
        if (unreadableApps.count(pid))
            return std::nullopt;
        std::vector<WindowId> current;
        auto it = m_schedule.find(pid);
        if (it != m_schedule.end()) {
            for (const auto& [after, windows] : it->second) {
                if (elapsed() >= after)
                    current = windows;
            }
        }
        return current;
    }
    bool isTerminated(ProcessId pid) override { return terminated.count(pid) > 0; }
    std::optional<QRectF> windowFrame(WindowId window) override {
        record(QStringLiteral("windowFrame %1").arg(window));
        auto it = frames.find(window);
        return it == frames.end() ? std::nullopt : std::optional<QRectF>(it->second);
    }
    std::vector<std::optional<QString>> windowTitles(const std::vector<WindowId>& windows) override {
        QStringList ids;
        std::vector<std::optional<QString>> answer;
        for (WindowId window : windows) {
            ids << QString::number(window);
            auto it = titles.find(window);
            answer.push_back(it == titles.end() ? std::nullopt : std::optional<QString>(it->second));
        }
        record(QStringLiteral("windowTitles %1").arg(ids.join(QLatin1Char(','))));
        return answer;
    }
    /** Records one "frameBatch N" line, then a "setWindowFrame ..." line per window. */
    std::vector<WindowId> setWindowFrames(const std::vector<WindowPlacement>& placements) override {
        record(QStringLiteral("frameBatch %1").arg(placements.size()));
        std::vector<WindowId> missed;
        for (const auto& [window, frame] : placements) {
            record(QStringLiteral("setWindowFrame %1 %2,%3 %4x%5")
                       .arg(window)
                       .arg(frame.x())
                       .arg(frame.y())
                       .arg(frame.width())
                       .arg(frame.height()));
            frameCalls.push_back({window, frame});
            if (refusesFrames.count(window)) {
                missed.push_back(window);
                continue;
            }
            frames[window] = frame;
        }
        return missed;
    }
    void raiseWindow(WindowId window) override { record(QStringLiteral("raiseWindow %1").arg(window)); }
    void activateApplication(const std::vector<ProcessId>& processes) override {
        QStringList pids;
        for (ProcessId pid : processes)
            pids << QString::number(pid);
        record(QStringLiteral("activateApplication %1").arg(pids.join(QLatin1Char(','))));
    }
    void focusWindow(WindowId window) override { record(QStringLiteral("focusWindow %1").arg(window)); }
    void warpPointer(QPointF point) override {
        record(QStringLiteral("warpPointer %1,%2").arg(point.x()).arg(point.y()));
    }
    void hideOtherApplications(const QStringList& kept,
                               const std::vector<RunningApplication>& running) override {
        record(QStringLiteral("hideOtherApplications %1").arg(kept.join(QLatin1Char(','))));
        hiddenWith.push_back(running);
    }
    void showApplicationWindows(const QStringList& bundleIdentifiers,
                                const std::vector<RunningApplication>& running) override {
        record(QStringLiteral("showApplicationWindows %1").arg(bundleIdentifiers.join(QLatin1Char(','))));
        shownWith.push_back(running);
    }
    void terminateApplication(ProcessId pid) override {
        record(QStringLiteral("terminateApplication %1").arg(pid));
    }

private:
    std::chrono::milliseconds elapsed() const {
        if (!m_clock)
            return std::chrono::milliseconds(0);
        return std::chrono::milliseconds(m_origin.msecsTo(m_clock->now()));
    }
    void record(const QString& text) { calls.push_back({text, elapsed()}); }

    const Clock* m_clock = nullptr;
    QDateTime m_origin;
    std::map<ProcessId, std::vector<std::pair<std::chrono::milliseconds, std::vector<WindowId>>>> m_schedule;
};

} // namespace pellory::test
