/*
 * Reads the page URLs of a browser's windows by running an AppleScript chosen from the platform
 * profile. The bundle identifier selects a profile entry, the entry's kind selects the script, and
 * AppleScriptRunner runs it and splits the answer into one URL per line. An unsupported browser or
 * a missing answer leads to an empty list, not to an error.
 */
#include "workspace/BrowserURLReader.h"

#include "workspace/AppleScriptRunner.h"

namespace pellory {

namespace {

QString indented(int spaces, const QString& text) {
    return QString(spaces, QLatin1Char(' ')) + text;
}

// The script asks each window for one tab's URL. The try block lets a window that cannot give one
// be passed over, and the linefeed delimiter puts each URL on its own line, which splitLines()
// later relies on. Delimiters are set back to empty before returning.
QStringList templateLines(const QString& bundleIdentifier, const QString& tabPhrase) {
    // The identifier is inserted as it stands: only the profile's constant
    // identifiers ever reach this point.
    return {
        indented(0, QStringLiteral("tell application id \"%1\"").arg(bundleIdentifier)),
        indented(4, QStringLiteral("if (count of windows) is 0 then return \"\"")),
        indented(4, QStringLiteral("set output to {}")),
        indented(4, QStringLiteral("repeat with w in windows")),
        indented(8, QStringLiteral("try")),
        indented(12, QStringLiteral("set end of output to (URL of %1 of w)").arg(tabPhrase)),
        indented(8, QStringLiteral("end try")),
        indented(4, QStringLiteral("end repeat")),
        indented(4, QStringLiteral("set AppleScript's text item delimiters to linefeed")),
        indented(4, QStringLiteral("set joinedOutput to output as string")),
        indented(4, QStringLiteral("set AppleScript's text item delimiters to \"\"")),
        indented(4, QStringLiteral("return joinedOutput")),
        indented(0, QStringLiteral("end tell")),
    };
}

} // namespace

BrowserURLReader::BrowserURLReader(ScriptRunner& runner, const PlatformProfile& profile)
    : m_runner(runner), m_profile(profile) {}

QStringList BrowserURLReader::bestEffortURLs(const QString& bundleIdentifier) const {
    return bestEffortPages(bundleIdentifier).urls;
}

// Titles are matched to URLs by position alone. With three titles and two URLs there is no telling
// which title is spare, so the titles stay empty.
BrowserURLReader::Pages BrowserURLReader::bestEffortPages(const QString& bundleIdentifier) const {
    std::optional<QString> script = readingScript(m_profile, bundleIdentifier);
    if (!script)
        return {};
    const ScriptOutcome outcome = AppleScriptRunner(m_runner).runWithOutcome(*script);
    Pages pages;
    // Taken over before the answer is looked at, so the flag reaches the caller even when there
    // are no URLs.
    pages.isIncomplete = outcome.isIncomplete;
    if (outcome.answer)
        pages.urls = AppleScriptRunner::splitLines(*outcome.answer);
    // Titles pair with URLs only while no line was dropped.
    if (outcome.pageTitles.size() == pages.urls.size())
        pages.titles = outcome.pageTitles;
    return pages;
}

std::optional<QString> BrowserURLReader::readingScript(const PlatformProfile& profile,
                                                       const QString& bundleIdentifier) {
    const SupportedBrowser* browser = profile.supportedBrowser(bundleIdentifier);
    if (!browser)
        return std::nullopt;
    switch (browser->readingScript) {
    case ReadingScriptKind::tabTemplate:
        // The identifier put into the script is the one in the profile's entry, not the caller's
        // argument.
        return readingTemplate(browser->bundleIdentifier, browser->tabPhrase);
    case ReadingScriptKind::arcFixed:
        return arcReadingScript();
    }
    // Reached only if the kind matches neither case; the caller treats it like an unsupported
    // browser.
    return std::nullopt;
}

QString BrowserURLReader::readingTemplate(const QString& bundleIdentifier, const QString& tabPhrase) {
    return templateLines(bundleIdentifier, tabPhrase).join(QLatin1Char('\n'));
}

QString BrowserURLReader::arcReadingScript() {
    QStringList lines =
        templateLines(QStringLiteral("company.thebrowser.Browser"), QStringLiteral("active tab"));
    // Index 5 is just after the "try" line, so the remark lands inside the block, directly above
    // the line that collects the URL. Adding or removing template lines before that point means
    // changing this index.
    lines.insert(5, indented(12, QStringLiteral("-- Arc windows have tabs that can be active")));
    return lines.join(QLatin1Char('\n'));
}

} // namespace pellory
