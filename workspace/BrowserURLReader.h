#pragma once

#include "platform/PlatformProfile.h"
#include "platform/ScriptRunner.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace pellory {

/** Reads the URL shown in each window of a supported browser. */
class BrowserURLReader {
public:
    BrowserURLReader(ScriptRunner& runner, const PlatformProfile& profile);

    /**
     * One URL per browser window (its current or active tab), in the browser's
     * window order. Empty for an unsupported identifier (nothing is run) and on
     * any failure. Blocks until the browser answered.
     */
    QStringList bestEffortURLs(const QString& bundleIdentifier) const;

    /** bestEffortURLs() and the title of each URL's page, when the runner tells them. */
    struct Pages {
        QStringList urls;
        QStringList titles;        ///< one per URL, or empty when unknown
        bool isIncomplete = false; ///< the browser shows windows it had not recorded yet
    };
    Pages bestEffortPages(const QString& bundleIdentifier) const;

    /** The reading script for this identifier under `profile`; nullopt when it is not supported. */
    static std::optional<QString> readingScript(const PlatformProfile& profile,
                                                const QString& bundleIdentifier);
    /** The shared reading template for bundle identifier B and tab phrase T (13 lines). */
    static QString readingTemplate(const QString& bundleIdentifier, const QString& tabPhrase);
    /** The fixed reading script of "company.thebrowser.Browser" (14 lines). */
    static QString arcReadingScript();

private:
    ScriptRunner& m_runner;
    const PlatformProfile& m_profile;
};

} // namespace pellory
