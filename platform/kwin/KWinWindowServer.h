#pragma once

#include "platform/AppIdentityResolver.h"
#include "platform/WindowServer.h"
#include "platform/kwin/KWinScripting.h"
#include "platform/kwin/KWinWindowList.h"
#include "platform/kwin/KWinXwaylandProperties.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <chrono>
#include <mutex>

namespace pellory {

/**
 * WindowServer through KWin scripts (KDE Plasma on Wayland), for Wayland-native
 * and Xwayland windows alike. Every read is one script run that lists all
 * windows; every command one run over the windows it touches. Window ids are
 * the first 64 bits of KWin's internalId (a UUID), so a window keeps its id for
 * its whole life, whichever reader saw it. Frames are outer frames in KWin's
 * logical pixels, relative to the top-left corner of the leftmost (then
 * topmost) output. A KWin that is gone or stuck makes each call fail after the
 * scripting timeout with the documented empty result and a warning. Any thread
 * may call.
 *
 * KWin scripts cannot raise a window without focusing it, nor move the
 * pointer: raiseWindow() activates the window, warpPointer() does nothing.
 */
class KWinWindowServer : public WindowServer {
public:
    /** `identities` names the app behind each window and must outlive this server. */
    explicit KWinWindowServer(AppIdentityResolver& identities,
                              std::chrono::milliseconds timeout = std::chrono::seconds(3));
    ~KWinWindowServer() override;

    bool isTrusted(bool prompt) override;
    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> frontmostApplication() override;
    std::vector<WindowListEntry> onScreenWindows() override;
    std::optional<std::vector<WindowId>> applicationWindows(ProcessId pid) override;
    bool isTerminated(ProcessId pid) override;
    std::optional<QRectF> windowFrame(WindowId window) override;
    std::vector<std::optional<QString>> windowTitles(const std::vector<WindowId>& windows) override;
    /**
     * Leaves the maximised or full-screen state, then sets the outer frames,
     * all in one script run. Returns once every frame reads back (a Wayland
     * client has to agree to its new size first) or a short while has passed;
     * a window not where it was sent gets its frame once more.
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

    /**
     * Where window coordinates start: the primary output's top-left in KWin's logical
     * coordinates. Until told, the top-left of the leftmost output. Thread-safe.
     */
    void setLayoutOrigin(QPoint origin);

private:
    /** The script parameters every run carries. */
    QJsonObject baseParams();
    std::optional<KWinWindowSnapshot> snapshot();
    /** Fills in the X window of Xwayland windows KWin lists without one. */
    void findX11Windows(KWinWindowSnapshot& snapshot);
    /** The applications owning the windows, in the order their first windows appeared. */
    std::vector<RunningApplication> applicationsOf(const KWinWindowSnapshot& snapshot,
                                                   std::optional<ProcessId> only);
    /** Each window's app identifier (empty when unknown). */
    /** Each listed process's app identifier. */
    static QHash<ProcessId, QString> appOfProcesses(const std::vector<RunningApplication>& running);
    QHash<WindowId, QString> appOfWindows(const KWinWindowSnapshot& snapshot);
    /** KWin's id of each window (nullopt for one no listing shows). */
    std::vector<std::optional<QString>> uuidsOf(const std::vector<WindowId>& windows);
    /**
     * Runs the act script with `op` and `params`; nullopt when it failed or,
     * with `settleWithin`, did not answer in that time.
     */
    std::optional<QJsonArray> run(const QString& op, QJsonObject params,
                                  std::optional<std::chrono::milliseconds> settleWithin = std::nullopt);
    /** Runs the act script on these windows; nullopt when it failed. */
    std::optional<QJsonArray> act(const QString& op, const std::vector<WindowId>& windows);
    /** How a try at placing asks for the frame. */
    enum class Placing {
        Frame,   ///< position and size
        Position ///< position only, each window keeping the size it has
    };
    /** One try at placing; answers the windows not where they were sent. */
    std::vector<WindowId> placeOnce(const std::vector<WindowPlacement>& placements, Placing placing);

    AppIdentityResolver& m_identities;
    KWinScripting m_scripting;
    KWinXwaylandProperties m_xwayland;
    std::mutex m_mutex;
    QHash<WindowId, QString> m_uuids;  // guarded by m_mutex: ids of the latest listing
    std::optional<QPoint> m_origin;    // guarded by m_mutex
    QHash<WindowId, quint32> m_x11Ids; // guarded by m_mutex: X windows found for KWin 6
};

} // namespace pellory
