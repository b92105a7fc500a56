#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cmath>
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

/** A window and the outer frame it should take. */
struct WindowPlacement {
    WindowId window = 0;
    QRectF frame;
    bool operator==(const WindowPlacement&) const = default;
};

/**
 * Whether a window whose outer frame starts at `at` took `placement`: its
 * position within a pixel. Its size may differ by what the window's size
 * hints (or its client) allowed.
 */
inline bool tookPlacement(QPointF at, const WindowPlacement& placement) {
    const QPointF wanted = placement.frame.normalized().topLeft();
    return std::abs(at.x() - wanted.x()) <= 1 && std::abs(at.y() - wanted.y()) <= 1;
}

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
    /**
     * Why the last isTrusted() answered no, for the user, where the platform
     * knows more than "not allowed" (e.g. an extension to enable); else empty.
     */
    virtual QString untrustedReason() const { return {}; }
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
    /** Each window's title, in the order asked (nullopt for a vanished or untitled window). */
    virtual std::vector<std::optional<QString>> windowTitles(const std::vector<WindowId>& windows) = 0;
    /**
     * Puts each window's outer frame on its rectangle (a maximised or fullscreen
     * window is restored first), as one request where the platform allows.
     * Returns once every window has taken its frame or a short bound has passed,
     * with the windows that did not move to their frame's position; a vanished
     * window is not among them. A window that honours size hints may take
     * another size than asked and still counts as placed.
     */
    virtual std::vector<WindowId> setWindowFrames(const std::vector<WindowPlacement>& placements) = 0;
    /** One window's frame; see setWindowFrames(). */
    void setWindowFrame(WindowId window, const QRectF& frame) { setWindowFrames({{window, frame}}); }
    /** Brings the window to the front of its application. */
    virtual void raiseWindow(WindowId window) = 0;
    /**
     * Brings the application whose processes these are forward and gives it
     * focus: every window of theirs the user sees is raised, from the back, so
     * that they keep their order among themselves, and the frontmost is focused.
     * With nothing on screen the frontmost minimised window comes back.
     */
    virtual void activateApplication(const std::vector<ProcessId>& processes) = 0;
    /**
     * Brings this one window to the front and gives it focus; every other
     * window keeps its place, its app's other windows included.
     */
    virtual void focusWindow(WindowId window) = 0;
    /** Moves the mouse pointer to a point in window coordinates. */
    virtual void warpPointer(QPointF point) = 0;
    /**
     * Minimises the windows of every application whose identifier is not in
     * `kept`; never this process's own windows, docks or the desktop. `running`
     * is what runningApplications() answered for this step: a window belongs to
     * the app whose process owns it there, and one whose owner it does not list
     * belongs to no app and is minimised.
     */
    virtual void hideOtherApplications(const QStringList& kept,
                                       const std::vector<RunningApplication>& running) = 0;
    /**
     * Brings every window of every running instance of these applications into
     * view: un-minimised and on the current virtual desktop. Nothing is focused.
     * Instances are the processes `running` (as for hideOtherApplications) lists
     * under these identifiers.
     */
    virtual void showApplicationWindows(const QStringList& bundleIdentifiers,
                                        const std::vector<RunningApplication>& running) = 0;
    /** Asks the application politely to quit; it may refuse. */
    virtual void terminateApplication(ProcessId pid) = 0;
};

} // namespace pellory
