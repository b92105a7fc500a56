/*
 * Matches a script text against rebuilt copies of the known scripts instead of interpreting it.
 * The text is split into lines, their number picks the form it could have, and that form's parser
 * compares the fixed lines whole and takes out the target and the URLs. A mismatch at any step
 * ends in nullopt. The templates here have to stay equal, down to the indentation, to the scripts
 * the application writes, or those scripts are no longer recognised.
 */
#include "platform/linux/BrowserScriptParser.h"

namespace pellory {

namespace {

const QString tellPrefix = QStringLiteral("tell application id \"");

// The identifier between the quotes of `tell application id "…"` + suffix,
// which the reading and prompt scripts insert without escaping.
std::optional<QString> plainQuotedTarget(const QString& line, const QString& prefix, const QString& suffix) {
    // The length test refuses an empty identifier and also an overlap: the bare 21-character
    // reading prefix ends in a quote, so it passes both startsWith and endsWith with the
    // one-character suffix, but 21 <= 22 rejects it.
    if (!line.startsWith(prefix) || !line.endsWith(suffix) || line.size() <= prefix.size() + suffix.size())
        return std::nullopt;
    const QString target = line.mid(prefix.size(), line.size() - prefix.size() - suffix.size());
    // As nothing is escaped in these scripts, a quote or backslash means that the line is not one
    // plain literal. Control characters such as a carriage return survive the split at line feeds
    // and are refused here.
    for (QChar c : target) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return std::nullopt;
    }
    return target;
}

QStringList readingBody(const QString& tabPhrase, bool withArcComment) {
    QStringList body = {
        QStringLiteral("    if (count of windows) is 0 then return \"\""),
        QStringLiteral("    set output to {}"),
        QStringLiteral("    repeat with w in windows"),
        QStringLiteral("        try"),
        QStringLiteral("            set end of output to (URL of ") + tabPhrase + QStringLiteral(" of w)"),
        QStringLiteral("        end try"),
        QStringLiteral("    end repeat"),
        QStringLiteral("    set AppleScript's text item delimiters to linefeed"),
        QStringLiteral("    set joinedOutput to output as string"),
        QStringLiteral("    set AppleScript's text item delimiters to \"\""),
        QStringLiteral("    return joinedOutput"),
        QStringLiteral("end tell"),
    };
    // Index 4 lies between the `try` line and the line that collects the URL; the body grows from
    // 12 lines to 13.
    if (withArcComment)
        body.insert(4, QStringLiteral("            -- Arc windows have tabs that can be active"));
    return body;
}

const QStringList restoreBody = {
    QStringLiteral("    activate"),    QStringLiteral("    repeat with targetURL in targetURLs"),
    QStringLiteral("        try"),     QStringLiteral("            open location (targetURL as text)"),
    QStringLiteral("        end try"), QStringLiteral("    end repeat"),
    QStringLiteral("end tell"),        QStringLiteral("return \"ok\""),
};

/** Reads one string literal at `position`, undoing the doubled backslashes and escaped quotes. */
std::optional<QString> readLiteral(const QString& text, qsizetype& position) {
    if (position >= text.size() || text.at(position) != QLatin1Char('"'))
        return std::nullopt;
    QString value;
    // On success `position` moves just past the closing quote; on failure it stays as it was.
    for (qsizetype i = position + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            position = i + 1;
            return value;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= text.size())
                return std::nullopt;
            // Stepping over the escaped character keeps an escaped quote from ending the literal:
            // a\"b is read as a"b, while a backslash before any other character refuses the whole
            // literal.
            const QChar escaped = text.at(++i);
            if (escaped != QLatin1Char('\\') && escaped != QLatin1Char('"'))
                return std::nullopt;
            value.append(escaped);
            continue;
        }
        value.append(c);
    }
    return std::nullopt;
}

std::optional<QStringList> parseURLList(const QString& line) {
    const QString prefix = QStringLiteral("set targetURLs to {");
    if (!line.startsWith(prefix) || !line.endsWith(QLatin1Char('}')))
        return std::nullopt;
    const QString list = line.mid(prefix.size(), line.size() - prefix.size() - 1);
    QStringList urls;
    // For {"a", "b"} the position goes 0, 3, 5, 8 and stops at the list's size of 8. Empty braces
    // give an empty list, not nullopt; a trailing separator is refused because readLiteral() finds
    // no quote after it.
    qsizetype position = 0;
    while (position < list.size()) {
        if (!urls.isEmpty()) {
            if (!list.mid(position).startsWith(QLatin1String(", ")))
                return std::nullopt;
            position += 2;
        }
        std::optional<QString> url = readLiteral(list, position);
        if (!url)
            return std::nullopt;
        urls.push_back(*url);
    }
    return urls;
}

std::optional<BrowserScript> parseRestore(const QStringList& lines) {
    if (lines.size() != 10 || lines.mid(2) != restoreBody)
        return std::nullopt;
    std::optional<QStringList> urls = parseURLList(lines[0]);
    const QString tell = QStringLiteral("tell application id ");
    if (!urls || !lines[1].startsWith(tell))
        return std::nullopt;
    qsizetype position = tell.size();
    std::optional<QString> target = readLiteral(lines[1], position);
    // The literal must reach the end of the line, so text after its closing quote is refused.
    if (!target || position != lines[1].size() || target->isEmpty())
        return std::nullopt;
    return BrowserScript{BrowserScript::Kind::restoreURLs, *target, *urls};
}

std::optional<BrowserScript> parseReading(const QStringList& lines) {
    std::optional<QString> target = plainQuotedTarget(lines[0], tellPrefix, QStringLiteral("\""));
    if (!target)
        return std::nullopt;
    const QStringList body = lines.mid(1);
    for (const QString& phrase : {QStringLiteral("current tab"), QStringLiteral("active tab")}) {
        // Both tab phrases give the same result: the caller does not learn which one the script
        // used.
        if (body == readingBody(phrase, false) || body == readingBody(phrase, true))
            return BrowserScript{BrowserScript::Kind::readTabs, *target, {}};
    }
    return std::nullopt;
}

} // namespace

std::optional<BrowserScript> parseBrowserScript(const QString& source) {
    // Empty parts are kept, so a final line feed counts as a line: a name query then has two and
    // is refused, and a 13-line reading becomes 14 and fails the body comparison.
    const QStringList lines = source.split(QLatin1Char('\n'));
    if (lines.size() == 1) {
        const QString suffix = QStringLiteral("\" to get name");
        if (std::optional<QString> id = plainQuotedTarget(source, tellPrefix, suffix))
            return BrowserScript{BrowserScript::Kind::nameByID, *id, {}};
        if (std::optional<QString> name =
                plainQuotedTarget(source, QStringLiteral("tell application \""), suffix))
            return BrowserScript{BrowserScript::Kind::nameByAppName, *name, {}};
        return std::nullopt;
    }
    if (lines.size() == 10)
        return parseRestore(lines);
    if (lines.size() == 13 || lines.size() == 14)
        return parseReading(lines);
    return std::nullopt;
}

} // namespace pellory
