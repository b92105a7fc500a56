/*
 * Builds the AppleScript text that activates a browser and opens a list of URLs in it, with each
 * inserted string passed through quoted() so that it cannot end its literal early.
 */
#include "workspace/BrowserRestoreScript.h"

namespace pellory::BrowserRestoreScript {

// For example, a"b becomes "a\"b", outer quotes included.
QString quoted(const QString& text) {
    // Backslashes first, so that the ones added for quotes are not doubled again.
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString script(const QString& bundleIdentifier, const QStringList& urls) {
    QStringList literals;
    for (const QString& url : urls)
        literals.push_back(quoted(url));
    // The try block sits inside the loop, so a URL that fails to open does not stop the later
    // ones, and the script still returns "ok". An empty list just activates the browser.
    const QStringList lines = {
        QStringLiteral("set targetURLs to {") + literals.join(QStringLiteral(", ")) + QLatin1Char('}'),
        QStringLiteral("tell application id ") + quoted(bundleIdentifier),
        QStringLiteral("    activate"),
        QStringLiteral("    repeat with targetURL in targetURLs"),
        QStringLiteral("        try"),
        QStringLiteral("            open location (targetURL as text)"),
        QStringLiteral("        end try"),
        QStringLiteral("    end repeat"),
        QStringLiteral("end tell"),
        QStringLiteral("return \"ok\""),
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace pellory::BrowserRestoreScript
