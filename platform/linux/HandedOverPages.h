#pragma once

#include "platform/WindowServer.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>

namespace pellory {

/**
 * The pages this application gave a running browser, or saw it bring back by
 * itself, kept until the browser's own session file can tell: a browser
 * writes that file only now and then (Firefox about 15 s after a change, and
 * first some 15 s after it starts), and a restore soon after another would
 * otherwise open the same pages again. One small file shared by every pellory
 * process of the user; a browser process is told from a later one with its
 * pid by its start time. Any thread.
 */
class HandedOverPages {
public:
    /** A browser process. */
    struct Browser {
        ProcessId pid = 0;
        QDateTime started;
    };

    /** Kept in the file at `path`, readable by the user alone; with an empty path, in memory only. */
    explicit HandedOverPages(QString path);

    /** Notes that `browser` was given (or shows) these pages at `moment`; forgets the records of ended
     * processes. */
    void add(const QString& bundleIdentifier, const Browser& browser, const QStringList& urls,
             const QDateTime& moment);

    /** The pages noted for this browser process after `after` (every one noted when nullopt), oldest first.
     */
    QStringList since(const QString& bundleIdentifier, const Browser& browser,
                      const std::optional<QDateTime>& after) const;

private:
    QByteArray load() const;
    void store(const QByteArray& contents);

    QString m_path;
    mutable std::mutex m_mutex;
    QByteArray m_memory; ///< the records when there is no file
};

} // namespace pellory
