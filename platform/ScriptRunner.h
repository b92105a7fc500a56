#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pellory {

/** A saved page that a restore script did not get open, and why, as a phrase for the user. */
struct UnopenedPage {
    QString url;
    QString reason; ///< e.g. "the browser ended without showing a window"
    bool operator==(const UnopenedPage&) const = default;
};

/** A script's answer with what the runner can tell beside it. */
struct ScriptOutcome {
    std::optional<QString> answer; ///< as ScriptRunner::run() answers
    /**
     * Restore scripts: pages the browser was not given or did not take. A
     * runner that answers gave the browser every other page, so none of them
     * may be opened again.
     */
    std::vector<UnopenedPage> unopenedPages;
    /** Reading scripts: the title the browser keeps for each answered URL's page, in order; empty when
     * unknown. */
    QStringList pageTitles;
    /** Reading scripts: the browser shows windows it had not recorded yet, whose pages the answer lacks. */
    bool isIncomplete = false;
};

/** Runs a browser script; blocks until the browser answered. Any thread. */
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    /** The script's text result; nullopt on any failure or an empty result. */
    virtual std::optional<QString> run(const QString& source) = 0;
    /** run() with what the runner can tell beside the answer; a runner that can tell nothing more answers
     * run(). */
    virtual ScriptOutcome runWithOutcome(const QString& source) { return {run(source), {}, {}, false}; }
};

} // namespace pellory
