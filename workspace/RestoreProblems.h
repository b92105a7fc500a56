#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <mutex>

namespace pellory {

/**
 * What the delayed work of restores could not do, in words for the user, kept
 * per restore so that the command that started a restore reports its own
 * problems and nobody else's. Every problem is also logged when noted, which
 * is where an automatic restore's problems end up. Only the latest restores'
 * problems are kept: nobody collects those of automatic restores. Thread-safe.
 */
class RestoreProblems {
public:
    /** Keeps `text` for the restore numbered `restore` and logs it. */
    void note(std::uint64_t restore, const QString& text);
    /** Hands over (and forgets) the problems of the restores numbered after `restore`. */
    QStringList takeAfter(std::uint64_t restore);

private:
    static constexpr std::size_t kKeptRestores = 32;
    std::mutex m_mutex;
    std::map<std::uint64_t, QStringList> m_problems;
};

} // namespace pellory
