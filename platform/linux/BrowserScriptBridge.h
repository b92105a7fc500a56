#pragma once

#include "platform/AppLauncher.h"
#include "platform/Clock.h"
#include "platform/PlatformProfile.h"
#include "platform/Scheduler.h"
#include "platform/ScriptRunner.h"
#include "platform/WindowServer.h"
#include "platform/linux/BrowserPageOpener.h"
#include "platform/linux/BrowserSessionFreshness.h"
#include "platform/linux/BrowserSessionReader.h"

namespace pellory {

/**
 * The script runner of the Linux desktop. It understands only the browser
 * scripts this application writes and carries them out itself: reading tabs
 * from the browser's session files, reopening URLs through the app launcher,
 * and answering the permission prompt's name queries. Every other text gets
 * no answer. No script text is ever handed to a shell or an interpreter.
 * Any thread, as long as the launcher allows it; a restore may wait for the
 * browser's start, so it belongs on a background worker.
 */
class BrowserScriptBridge : public ScriptRunner {
public:
    /**
     * The references must outlive the bridge. `handedOverRecord` is the file in
     * which the pages given to running browsers are noted for every pellory
     * process of the user (in memory only when empty). `processStart` tells
     * when a browser's process started (the system's record unless a test says
     * otherwise).
     */
    BrowserScriptBridge(AppLauncher& launcher, const BrowserSessionReader& sessions,
                        const PlatformProfile& profile, WindowServer& windows, Scheduler& scheduler,
                        const Clock& clock, const QString& handedOverRecord = QString(),
                        BrowserSessionFreshness::ProcessStart processStart = {});

    /** runWithOutcome()'s answer. */
    std::optional<QString> run(const QString& source) override;

    /**
     * Reading: the selected tab's URL of each window, one per line, with the
     * pages' titles (no answer when none can be read or the browser has no
     * window); a file that does not know every window shown is waited for
     * (BrowserSessionFreshness), and one older than the browser's start is not
     * read. Restore: each saved URL that the browser does not show, in a new
     * window of its own (BrowserPageOpener), answered "ok" with the pages that
     * did not open; no answer, and nothing opened, when the browser is not
     * installed or a URL is not absolute. Name queries: the app's name when
     * installed.
     */
    ScriptOutcome runWithOutcome(const QString& source) override;

private:
    ScriptOutcome readTabs(const QString& bundleIdentifier);
    ScriptOutcome restoreURLs(const QString& bundleIdentifier, const QStringList& urls);
    std::optional<QString> nameByID(const QString& bundleIdentifier);
    std::optional<QString> nameByAppName(const QString& name);

    AppLauncher& m_launcher;
    const PlatformProfile& m_profile;
    BrowserSessionFreshness m_freshness;
    HandedOverPages m_handedOver;
    BrowserPageOpener m_opener;
};

} // namespace pellory
