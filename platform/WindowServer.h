#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pellory {

using WindowId = quint64;
using ProcessId = qint64;

/** A running application instance: the owner of one or more managed windows. */
struct RunningApplication {
    ProcessId pid = 0;
    std::optional<QString> bundleIdentifier; ///< desktop-entry ID without ".desktop"
    std::optional<QString> localizedName;
    bool isRegular = false; ///< shows ordinary (taskbar) windows
    bool operator==(const RunningApplication&) const = default;
};

/** One entry of the on-screen window list. Optional fields are absent when unreadable. */
struct WindowListEntry {
    WindowId id = 0;
    std::optional<ProcessId> ownerPid;
    std::optional<QRectF> bounds; ///< outer frame, origin at the primary display's top-left, y down
    std::optional<QString> name;
    std::optional<int> layer; ///< 0 for ordinary windows
};

/**
 * Reading and moving other applications' windows. Every operation may be
 * called from any thread; failures (a vanished window, a lost display) are
 * absorbed and reported only through the documented empty results.
 */
class WindowServer {
public:
    virtual ~WindowServer() = default;
    /** Whether window control is available; `prompt` asks the user where the platform can. */
    virtual bool isTrusted(bool prompt) = 0;
    /** Running applications in a stable order (empty if none can be read). */
    virtual std::vector<RunningApplication> runningApplications() = 0;
    /** The application of the active window (nullopt if none). */
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    /** On-screen windows, front to back (empty if the list cannot be read). */
    virtual std::vector<WindowListEntry> onScreenWindows() = 0;
    /** The app's windows, frontmost first (nullopt if the app cannot be read). */
    virtual std::optional<std::vector<WindowId>> applicationWindows(ProcessId pid) = 0;
    /** True once the process owns no window any more or has exited. */
    virtual bool isTerminated(ProcessId pid) = 0;
    /** Outer frame of a window (nullopt if it vanished). */
    virtual std::optional<QRectF> windowFrame(WindowId window) = 0;
    /** Moves the window so that its outer frame's top-left corner lands on topLeft. */
    virtual void setWindowPosition(WindowId window, QPointF topLeft) = 0;
    /** Resizes the window so that its outer frame gets this size. */
    virtual void setWindowSize(WindowId window, QSizeF size) = 0;
    /** Brings the window to the front of its application. */
    virtual void raiseWindow(WindowId window) = 0;
    /** Brings the application forward and gives it focus. */
    virtual void activateApplication(ProcessId pid) = 0;
    /** Moves the mouse pointer to a point in window coordinates. */
    virtual void warpPointer(QPointF point) = 0;
    /**
     * Minimises the windows of every application whose identifier is not in
     * `kept`; never this process's own windows, docks or the desktop.
     */
    virtual void hideOtherApplications(const QStringList& kept) = 0;
    /**
     * Brings every window of every running instance of these applications into
     * view: un-minimised and on the current virtual desktop. Nothing is focused.
     */
    virtual void showApplicationWindows(const QStringList& bundleIdentifiers) = 0;
    /** Asks the application politely to quit; it may refuse. */
    virtual void terminateApplication(ProcessId pid) = 0;
};

} // namespace pellory
