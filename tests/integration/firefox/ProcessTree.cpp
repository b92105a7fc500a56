/*
 * Looks processes up by reading /proc afresh on each call, so no list of processes is kept between
 * calls. Parent and state come from one parser of the stat file, and both the tree walk and the
 * single-process check reap our own dead children as they meet them. The subreaper flag has to be
 * set before a launched program detaches; an orphan made earlier goes to another parent and the
 * walk from our own pid no longer reaches it. Killing is a loop over that walk.
 */
#include "ProcessTree.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <map>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pellory::test::ProcessTree {

namespace {

struct Status {
    pid_t parent = 0;
    char state = '?';
};

// /proc/PID/stat: "pid (comm) state ppid ..."; the command may itself hold
// spaces and parentheses, so the fields are read after the last ')'.
std::optional<Status> readStatus(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Skips the parenthesis and the space after it, so the state is field 0 and the parent field
    // 1: "42 (a) b) S 7 1" leaves "S 7 1", giving state S and parent 7.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 2 || fields[0].isEmpty())
        return std::nullopt;
    return Status{pid_t(fields[1].toInt()), fields[0].at(0)};
}

bool isZombie(char state) {
    return state == 'Z' || state == 'X';
}

// Only zombies whose parent we are can be reaped; reaping nothing else keeps
// us out of the way of QProcess, which waits for its own children.
void reapIfOurs(pid_t pid, const Status& status) {
    if (isZombie(status.state) && status.parent == ::getpid())
        ::waitpid(pid, nullptr, WNOHANG);
}

} // namespace

bool adoptOrphans() {
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

std::vector<pid_t> descendants() {
    std::multimap<pid_t, pid_t> children;
    std::map<pid_t, Status> statuses;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const pid_t pid = pid_t(entry.toInt(&isNumber));
        if (!isNumber)
            continue;
        if (std::optional<Status> status = readStatus(pid)) {
            children.emplace(status->parent, pid);
            statuses[pid] = *status;
        }
    }
    std::vector<pid_t> found;
    // The walk starts at our own pid but records children only, so this process is never in the
    // result and killAll() cannot hit it.
    std::vector<pid_t> pending = {::getpid()};
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        const auto [begin, end] = children.equal_range(parent);
        for (auto it = begin; it != end; ++it) {
            // Queued even if it is a zombie: /proc is not read in one instant, so a child read
            // before its parent died is still filed under that parent.
            pending.push_back(it->second);
            const Status& status = statuses[it->second];
            if (isZombie(status.state))
                reapIfOurs(it->second, status);
            else
                found.push_back(it->second);
        }
    }
    return found;
}

bool isAlive(pid_t pid) {
    const std::optional<Status> status = readStatus(pid);
    if (!status)
        return false;
    if (isZombie(status->state)) {
        reapIfOurs(pid, *status);
        return false;
    }
    return true;
}

QString commandName(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

std::vector<pid_t> programsWithEnvironment(const QString& directory, const QByteArray& entry) {
    // The closing slash keeps /opt/fire from matching /opt/firefox/bin. Symlinks in the directory
    // are not resolved here, while the exe link names the real file, so pass a real path.
    const QString prefix = QDir(directory).absolutePath() + QLatin1Char('/');
    std::vector<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        bool isNumber = false;
        const pid_t pid = pid_t(name.toInt(&isNumber));
        if (!isNumber || !isAlive(pid))
            continue;
        const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (!program.startsWith(prefix))
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(entry))
            found.push_back(pid);
    }
    return found;
}

std::vector<pid_t> killAll(std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    // Killed parents hand their children to us, so repeat until a pass finds nobody.
    while (true) {
        const std::vector<pid_t> living = descendants();
        // The scan comes before the clock check, so the result is what was just seen, even when
        // time has run out.
        if (living.empty() || timer.elapsed() > timeout.count())
            return living;
        for (const pid_t pid : living)
            ::kill(pid, SIGKILL);
        QThread::msleep(50);
    }
}

} // namespace pellory::test::ProcessTree
