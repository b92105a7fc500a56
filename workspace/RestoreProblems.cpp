/*
 * Files problem texts under their restore's number in an ordered map, so the lowest numbers can be
 * dropped first.
 */
#include "workspace/RestoreProblems.h"

#include <QLoggingCategory>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(lcRestore, "pellory.restore")

} // namespace

void RestoreProblems::note(std::uint64_t restore, const QString& text) {
    qCWarning(lcRestore).noquote() << text;
    const std::lock_guard lock(m_mutex);
    m_problems[restore].push_back(text);
    // A 33rd restore number pushes out the lowest one, even if that was just noted.
    while (m_problems.size() > kKeptRestores)
        m_problems.erase(m_problems.begin());
}

QStringList RestoreProblems::takeAfter(std::uint64_t restore) {
    const std::lock_guard lock(m_mutex);
    QStringList taken;
    // The given number is excluded: takeAfter(4) empties 5 and 6 but leaves 4.
    for (auto it = m_problems.upper_bound(restore); it != m_problems.end();) {
        taken += it->second;
        it = m_problems.erase(it);
    }
    return taken;
}

} // namespace pellory
