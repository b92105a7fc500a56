#pragma once

#include "platform/AppIdentityResolver.h"
#include "platform/WindowServer.h"
#include "platform/gnome/GnomeExtensionStatus.h"
#include "platform/gnome/GnomeShellChannel.h"
#include "platform/gnome/GnomeWindowList.h"
#include "platform/gnome/GnomeXwaylandProtocols.h"

#include <QHash>
#include <chrono>

namespace pellory {

/**
 * WindowServer through Pellory's GNOME Shell extension, for Wayland-native and
 * Xwayland windows alike: every read is one GetWindows call, every command one
 * call over all the windows it touches. Frames are outer frames in Mutter's
 * stage coordinates, measured from the primary monitor's top-left corner.
 * A shell without the extension, or one that hangs, makes each call fail
 * (after the channel's timeout) with the documented empty result and a
 * warning. Any thread may call.
 *
 * No client may move the pointer on Wayland: warpPointer() does nothing.
 */
class GnomeWindowServer : public WindowServer {
public:
    /** `channel` and `identities` must outlive the server. */
    GnomeWindowServer(GnomeShellChannel& channel, AppIdentityResolver& identities);

    /** True while the extension answers Pellory; see extensionStatus() for `prompt`. */
    bool isTrusted(bool prompt) override;
    /**
     * Whether the extension serves Pellory, and if not why. With `prompt`, an
     * installed extension that is not enabled is enabled for the user: a shell
     * that found it when it started runs it at once, any other at the next login.
     */
    GnomeExtensionVerdict extensionStatus(bool prompt);
    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> frontmostApplication() override;
    std::vector<WindowListEntry> onScreenWindows() override;
    std::optional<std::vector<WindowId>> applicationWindows(ProcessId pid) override;
    bool isTerminated(ProcessId pid) override;
    std::optional<QRectF> windowFrame(WindowId window) override;
    std::vector<std::optional<QString>> windowTitles(const std::vector<WindowId>& windows) override;
    /**
     * Leaves the maximised or full-screen state and sets every frame in one
     * call, which the shell answers once each window sits on its frame or a
     * second has passed; a window not where it was sent gets its frame once more.
     */
    std::vector<WindowId> setWindowFrames(const std::vector<WindowPlacement>& placements) override;
    void raiseWindow(WindowId window) override;
    void activateApplication(const std::vector<ProcessId>& processes) override;
    void focusWindow(WindowId window) override;
    void warpPointer(QPointF point) override;
    void hideOtherApplications(const QStringList& kept,
                               const std::vector<RunningApplication>& running) override;
    void showApplicationWindows(const QStringList& bundleIdentifiers,
                                const std::vector<RunningApplication>& running) override;
    void terminateApplication(ProcessId pid) override;

    /** The error of the last call that failed (empty after a success). */
    QString lastError() const;
    QString untrustedReason() const override;

private:
    std::optional<GnomeWindowSnapshot> snapshot();
    std::vector<RunningApplication> applicationsOf(const GnomeWindowSnapshot& snapshot,
                                                   std::optional<ProcessId> only);
    static QHash<ProcessId, QString> appOfProcesses(const std::vector<RunningApplication>& running);
    void act(const QString& operation, const std::vector<WindowId>& windows);
    /** One try at placing; answers the windows not where they were sent. */
    std::vector<WindowId> placeOnce(const std::vector<WindowPlacement>& placements, QPoint origin);
    void remember(const GnomeShellReply& reply);

    GnomeShellChannel& m_channel;
    AppIdentityResolver& m_identities;
    GnomeXwaylandProtocols m_xwayland;
    mutable std::mutex m_mutex;
    QString m_lastError;       // guarded by m_mutex
    QString m_untrustedReason; // guarded by m_mutex
};

} // namespace pellory
