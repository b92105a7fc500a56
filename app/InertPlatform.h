/*
 * Empty implementations of the desktop services, for running store code without a display. The
 * nested types override their interfaces with bodies that do no work and report nothing found or
 * nothing done, and the struct holds one object of each beside a NoHotkeys. The parts share no
 * state and keep none, so calls may come in any order. Code that is given references to the
 * members must not outlive the struct.
 */
#pragma once

#include "platform/AnalyticsSink.h"
#include "platform/AppLauncher.h"
#include "platform/HotkeyService.h"
#include "platform/OwnWindows.h"
#include "platform/ScreenSource.h"
#include "platform/ScriptRunner.h"
#include "platform/SleepWakeSource.h"
#include "platform/WindowServer.h"

namespace pellory {

/**
 * Platform parts that do nothing, for commands that only read and write the
 * store's files: no X connection, no key grab, no bus. Each answers the
 * documented empty result of its interface.
 */
struct InertPlatform {
    struct Screens : ScreenSource {
        std::vector<ScreenInfo> screens() override { return {}; }
        // The handler is dropped, not stored, so it is never called from here.
        void setChangeHandler(std::function<void()>) override {}
    };
    struct SleepWake : SleepWakeSource {
        void setWakeHandler(std::function<void()>) override {}
    };
    struct Windows : WindowServer {
        bool isTrusted(bool) override { return false; }
        std::vector<RunningApplication> runningApplications() override { return {}; }
        std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
        std::vector<WindowListEntry> onScreenWindows() override { return {}; }
        // nullopt rather than an empty list, so a caller can tell "no answer" from "an application
        // without windows".
        std::optional<std::vector<WindowId>> applicationWindows(ProcessId) override { return std::nullopt; }
        // True agrees with the empty runningApplications(): a loop that waits for a process to end
        // stops at its first check.
        bool isTerminated(ProcessId) override { return true; }
        std::optional<QRectF> windowFrame(WindowId) override { return std::nullopt; }
        // The one answer that depends on its input: the result has as many entries as `windows`,
        // so a caller may pair them by index. Three ids give three nullopt, and no ids give an
        // empty vector.
        std::vector<std::optional<QString>> windowTitles(const std::vector<WindowId>& windows) override {
            return std::vector<std::optional<QString>>(windows.size());
        }
        std::vector<WindowId> setWindowFrames(const std::vector<WindowPlacement>&) override { return {}; }
        void raiseWindow(WindowId) override {}
        void activateApplication(const std::vector<ProcessId>&) override {}
        void focusWindow(WindowId) override {}
        void warpPointer(QPointF) override {}
        void hideOtherApplications(const QStringList&, const std::vector<RunningApplication>&) override {}
        void showApplicationWindows(const QStringList&, const std::vector<RunningApplication>&) override {}
        void terminateApplication(ProcessId) override {}
    };
    struct Own : OwnWindows {
        std::optional<QPoint> pointerPosition() override { return std::nullopt; }
        bool placeOwnWindow(const QString&, QPoint) override { return false; }
    };
    struct Launcher : AppLauncher {
        bool isInstalled(const QString&) override { return false; }
        bool openApplication(const QString&, bool) override { return false; }
        bool openURLs(const QStringList&, const QString&) override { return false; }
        bool openURL(const QString&) override { return false; }
    };
    struct Scripts : ScriptRunner {
        // The script is not run; nullopt stays distinct from a script that ran and returned an
        // empty string.
        std::optional<QString> run(const QString&) override { return std::nullopt; }
    };
    struct Analytics : AnalyticsSink {
        void send(const QString&, const QMap<QString, QString>&) override {}
    };

    Screens screens;
    SleepWake sleepWake;
    NoHotkeys hotkeys;
    Windows windows;
    Own ownWindows;
    Launcher launcher;
    Scripts scripts;
    Analytics analytics;
};

} // namespace pellory
