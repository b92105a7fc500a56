#pragma once

#include "platform/ScriptRunner.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace pellory {

/** Runs browser scripts through the platform's script runner and shapes their results. */
class AppleScriptRunner {
public:
    explicit AppleScriptRunner(ScriptRunner& runner);

    /** The script's text result; nullopt when it failed or answered an empty text. Blocks. */
    std::optional<QString> run(const QString& source) const;
    /** run() with what the runner tells beside the answer (pages not opened, page titles). Blocks. */
    ScriptOutcome runWithOutcome(const QString& source) const;
    /**
     * The result split at every newline character, each piece trimmed of white
     * space, empty pieces dropped; duplicates and order are kept. Empty on failure.
     */
    QStringList runLines(const QString& source) const;

    /** The splitting and trimming of runLines() applied to a text. */
    static QStringList splitLines(const QString& text);

private:
    ScriptRunner& m_runner;
};

} // namespace pellory
