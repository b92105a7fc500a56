#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace pellory {

/** One of the browser scripts this application writes, taken apart. */
struct BrowserScript {
    enum class Kind {
        readTabs,      ///< the reading template (or its fixed variant): the URL of each window
        restoreURLs,   ///< the restore script: open these URLs in the browser
        nameByID,      ///< `tell application id "…" to get name`
        nameByAppName, ///< `tell application "…" to get name`
    };
    Kind kind = Kind::readTabs;
    QString target; ///< bundle identifier, or the application name for nameByAppName
    QStringList urls;
    bool operator==(const BrowserScript&) const = default;
};

/**
 * Recognises exactly the script texts the application itself produces and
 * nothing else: any other line, indentation, escape or extra text gives
 * nullopt. The restore script's string literals are unquoted (\\ and \" are
 * the only escapes it writes).
 */
std::optional<BrowserScript> parseBrowserScript(const QString& source);

} // namespace pellory
