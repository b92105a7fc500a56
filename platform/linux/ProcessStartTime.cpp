#include "platform/linux/ProcessStartTime.h"

#include <QFile>
#include <unistd.h>

namespace pellory {

namespace {

std::optional<QByteArray> readProcFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files under /proc report no size: read until the end.
    return file.readAll();
}

/** The boot time in seconds since the epoch ("btime" of /proc/stat). */
std::optional<qint64> bootTime() {
    const std::optional<QByteArray> stat = readProcFile(QStringLiteral("/proc/stat"));
    if (!stat)
        return std::nullopt;
    for (const QByteArray& line : stat->split('\n')) {
        if (!line.startsWith("btime "))
            continue;
        bool ok = false;
        const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(seconds) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> processStartTime(ProcessId pid) {
    if (pid <= 0)
        return std::nullopt;
    const std::optional<QByteArray> stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat)
        return std::nullopt;
    // The program's name (field 2) is in parentheses and may hold spaces and
    // parentheses itself: the fields are counted after its last ')'.
    const qsizetype nameEnd = stat->lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat->mid(nameEnd + 2).split(' ');
    // Field 22, the start in clock ticks after boot, is the 20th after the name.
    constexpr qsizetype startField = 22 - 3;
    if (fields.size() <= startField)
        return std::nullopt;
    bool ok = false;
    const qint64 ticks = fields[startField].toLongLong(&ok);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    const std::optional<qint64> boot = bootTime();
    if (!ok || ticksPerSecond <= 0 || !boot)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*boot * 1000 + ticks * 1000 / ticksPerSecond);
}

} // namespace pellory
