/*
 * Passes scripts to the platform's runner and turns an empty answer into no answer, so that
 * callers have a single case to test before the text is split into clean lines.
 */
#include "workspace/AppleScriptRunner.h"

namespace pellory {

namespace {

// Line feed, vertical tab, form feed, carriage return, next line and the
// Unicode line and paragraph separators: every character that ends a line.
bool isNewline(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

// Only a reference is kept, so the runner must outlive this object.
AppleScriptRunner::AppleScriptRunner(ScriptRunner& runner) : m_runner(runner) {}

std::optional<QString> AppleScriptRunner::run(const QString& source) const {
    std::optional<QString> result = m_runner.run(source);
    if (!result || result->isEmpty())
        return std::nullopt;
    return result;
}

ScriptOutcome AppleScriptRunner::runWithOutcome(const QString& source) const {
    ScriptOutcome outcome = m_runner.runWithOutcome(source);
    // Only the answer is cleared; the outcome's other fields reach the caller unchanged.
    if (outcome.answer && outcome.answer->isEmpty())
        outcome.answer.reset();
    return outcome;
}

QStringList AppleScriptRunner::runLines(const QString& source) const {
    std::optional<QString> result = run(source);
    return result ? splitLines(*result) : QStringList();
}

QStringList AppleScriptRunner::splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    // Runs one step past the end so that the last piece is taken without a closing newline. In
    // "a\r\nb" the empty piece between the two newline characters is dropped.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isNewline(text.at(i)))
            continue;
        QString piece = text.mid(start, i - start).trimmed();
        if (!piece.isEmpty())
            lines.push_back(piece);
        start = i + 1;
    }
    return lines;
}

} // namespace pellory
