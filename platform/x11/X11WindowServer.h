#pragma once

#include "platform/AppIdentityResolver.h"
#include "platform/WindowServer.h"

#include <QByteArray>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace pellory {

class X11Connection;
class X11WindowReader;
struct X11WindowInfo;

/**
 * WindowServer over an EWMH window manager, on a private xcb connection that
 * is reopened when the display was lost. Applications are the processes that
 * own managed windows, named by the identity resolver from what their windows
 * tell (WM_CLASS, declared application ids, the owner's pid). Frames are
 * outer frames in root pixels relative to the top-left corner of the primary
 * monitor, else of the leftmost one (see MonitorOrder.h). Every call is serialised by one mutex, so any
 * thread may call.
 */
class X11WindowServer : public WindowServer {
public:
    /** `identities` must outlive the server; `display` as for xcb_connect, empty means $DISPLAY. */
    explicit X11WindowServer(AppIdentityResolver& identities, QByteArray display = {});
    ~X11WindowServer() override;

    bool isTrusted(bool prompt) override;
    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> frontmostApplication() override;
    std::vector<WindowListEntry> onScreenWindows() override;
    std::optional<std::vector<WindowId>> applicationWindows(ProcessId pid) override;
    bool isTerminated(ProcessId pid) override;
    std::optional<QRectF> windowFrame(WindowId window) override;
    std::vector<std::optional<QString>> windowTitles(const std::vector<WindowId>& windows) override;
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

private:
    bool connectLocked();
    /** Sends one window its frame (handing a maximised window back first). */
    void placeLocked(WindowId window, const QRectF& frame);
    bool supportsLocked(std::uint32_t atom);
    std::vector<RunningApplication> applicationsLocked(std::optional<ProcessId> only);
    /** The applications owning `infos` (read with at least the application fields). */
    std::vector<RunningApplication> applicationsOfLocked(const std::vector<X11WindowInfo>& infos,
                                                         std::optional<ProcessId> only);
    /**
     * Every existing managed window, read with `fields` and its type and state,
     * and the identifier `running` gives its owner (empty if unknown).
     */
    std::vector<std::pair<X11WindowInfo, QString>>
    windowsWithAppsLocked(unsigned fields, const std::vector<RunningApplication>& running);
    std::vector<std::uint32_t> stackingFrontFirstLocked();
    /** Every managed window, in mapping order as far as the manager tells it. */
    std::optional<std::vector<std::uint32_t>> managedWindowsLocked();
    QPoint primaryOriginLocked();

    std::mutex m_mutex;
    AppIdentityResolver& m_identities;
    QByteArray m_display;
    std::unique_ptr<X11Connection> m_connection;
    std::unique_ptr<X11WindowReader> m_reader;
    std::vector<std::uint32_t> m_supported; // _NET_SUPPORTED at the last trust check
};

} // namespace pellory
