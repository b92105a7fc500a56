#pragma once

#include "platform/AppLauncher.h"
#include "platform/PlatformProfile.h"
#include "platform/ScriptRunner.h"
#include "platform/linux/BrowserSessionReader.h"

namespace pellory {

/**
 * The script runner of the Linux desktop. It understands only the browser
 * scripts this application writes and carries them out itself: reading tabs
 * from the browser's session files, reopening URLs through the app launcher,
 * and answering the permission prompt's name queries. Every other text gets
 * no answer. No script text is ever handed to a shell or an interpreter.
 * Any thread, as long as the launcher allows it.
 */
class BrowserScriptBridge : public ScriptRunner {
public:
    /** The references must outlive the bridge. */
    BrowserScriptBridge(AppLauncher& launcher, const BrowserSessionReader& sessions,
                        const PlatformProfile& profile);

    /**
     * Reading: the selected tab's URL of each window, one per line (nullopt when
     * none can be read or the browser has no window). Restore: "ok" once the
     * launcher accepted the URLs. Name queries: the app's name when installed.
     */
    std::optional<QString> run(const QString& source) override;

private:
    std::optional<QString> readTabs(const QString& bundleIdentifier);
    std::optional<QString> restoreURLs(const QString& bundleIdentifier, const QStringList& urls);
    std::optional<QString> nameByID(const QString& bundleIdentifier);
    std::optional<QString> nameByAppName(const QString& name);

    AppLauncher& m_launcher;
    const BrowserSessionReader& m_sessions;
    const PlatformProfile& m_profile;
};

} // namespace pellory
