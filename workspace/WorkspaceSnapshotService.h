#pragma once

#include "displays/DisplayMapper.h"
#include "model/WindowSnapshot.h"
#include "model/WorkspaceState.h"
#include "platform/Clock.h"
#include "platform/PlatformProfile.h"
#include "platform/ScreenSource.h"
#include "platform/ScriptRunner.h"
#include "platform/WindowServer.h"
#include "workspace/BrowserURLReader.h"
#include "workspace/WindowsWithoutPage.h"
#include "workspace/WorkspaceSnapshotError.h"

#include <QString>
#include <vector>

namespace pellory {

/** Turns what is on screen now into a new workspace. Keeps nothing between calls. Main thread. */
class WorkspaceSnapshotService {
public:
    /** The references must outlive the service. */
    WorkspaceSnapshotService(WindowServer& windows, ScreenSource& screens, ScriptRunner& scripts,
                             const Clock& clock, const PlatformProfile& profile);

    /**
     * A new workspace of the regular apps' ordinary windows, their browsers' URLs
     * and the current displays; the four texts are stored unchanged. Blocks while
     * browsers answer. Throws WorkspaceSnapshotError: accessibilityRequired
     * before anything is read when window control is unavailable,
     * noLaunchTargets when no window qualifies. With `withoutPage`, it receives
     * each supported browser that had not recorded every window it shows, when
     * its windows outnumber the pages it told.
     */
    WorkspaceState captureWorkspace(const QString& name, const QString& icon, const QString& accentHex,
                                    const QString& notes,
                                    std::vector<WindowsWithoutPage>* withoutPage = nullptr) const;

    /**
     * The qualifying on-screen windows of `apps`, front to back, numbered from 0.
     * Windows of the profile's file manager count only when `isFileManagerFrontmost`.
     */
    std::vector<WindowSnapshot> captureWindows(const std::vector<RunningApplication>& apps,
                                               bool isFileManagerFrontmost) const;

private:
    WindowServer& m_windows;
    ScreenSource& m_screens;
    const Clock& m_clock;
    const PlatformProfile& m_profile;
    DisplayMapper m_displayMapper;
    BrowserURLReader m_urlReader;
};

} // namespace pellory
