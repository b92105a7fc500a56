#include "app/InstanceGate.h"

#include "app/CommandClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>
#include <unistd.h>

namespace pellory {

namespace {

constexpr int lockAttemptMs = 100;
constexpr qint64 announcementMaximumSize = 8192;

/** A socket of this user: an announcement never leads a command to anybody else's. */
bool isOwnSocket(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
           info.st_uid == ::getuid();
}

} // namespace

InstanceGate::InstanceGate(RuntimePaths paths)
    : m_paths(std::move(paths)),
      m_announcement(QFileInfo(m_paths.lockFile).absoluteDir().filePath(QStringLiteral("instance.socket"))),
      m_lock(m_paths.lockFile) {
    // The instance keeps the lock for as long as it runs; only a dead holder
    // (its process gone) makes the lock stale, never its age.
    m_lock.setStaleLockTime(0);
}

InstanceGate::~InstanceGate() {
    if (m_announced)
        QFile::remove(m_announcement);
}

bool InstanceGate::announceInstance(const QString& socketPath) {
    QSaveFile file(m_announcement);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n' + QFile::encodeName(socketPath) +
               '\n');
    m_announced = file.commit();
    return m_announced;
}

std::optional<InstanceGate::Announced> InstanceGate::lockHoldingInstance() const {
    qint64 holder = 0;
    QString host;
    QString application;
    if (!m_lock.getLockInfo(&holder, &host, &application) || holder <= 0)
        return std::nullopt;
    QFile file(m_announcement);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.read(announcementMaximumSize).split('\n');
    if (lines.size() < 2 || lines[0].toLongLong() != holder || lines[1].isEmpty())
        return std::nullopt; // left behind by an instance that is gone, or half written
    return Announced{holder, QFile::decodeName(lines[1])};
}

InstanceGate::Outcome InstanceGate::sendOrLock(const CommandProtocol::Request& request,
                                               std::chrono::milliseconds replyTimeout,
                                               std::chrono::milliseconds patience,
                                               std::chrono::milliseconds unreachablePatience) {
    using SteadyClock = std::chrono::steady_clock;
    const SteadyClock::time_point deadline = SteadyClock::now() + patience;
    // Since when the lock's holder has been the instance and its socket has not answered.
    SteadyClock::time_point unreachableSince{};
    bool unreachable = false;
    const auto answered = [](const CommandClient::Result& result) -> std::optional<Outcome> {
        if (const auto* reply = std::get_if<CommandProtocol::Reply>(&result))
            return Outcome{Outcome::Kind::replied, *reply, {}};
        if (const auto* broken = std::get_if<CommandClient::Broken>(&result))
            return Outcome{Outcome::Kind::failed, {}, broken->reason};
        return std::nullopt;
    };
    while (true) {
        if (std::optional<Outcome> outcome =
                answered(CommandClient::send(m_paths.socketFile, request, replyTimeout)))
            return *outcome;
        if (m_lock.tryLock(lockAttemptMs)) {
            // Whoever announced an instance here is gone: we hold its lock.
            QFile::remove(m_announcement);
            return {Outcome::Kind::locked, {}, {}};
        }
        if (m_lock.error() != QLockFile::LockFailedError)
            return {Outcome::Kind::failed,
                    {},
                    QStringLiteral("could not take the lock %1").arg(m_paths.lockFile)};
        const std::optional<Announced> instance = lockHoldingInstance();
        if (instance) {
            // A process started with another runtime folder still finds the instance.
            if (instance->socketPath != m_paths.socketFile && isOwnSocket(instance->socketPath)) {
                if (std::optional<Outcome> outcome =
                        answered(CommandClient::send(instance->socketPath, request, replyTimeout)))
                    return *outcome;
            }
            const SteadyClock::time_point now = SteadyClock::now();
            if (!unreachable)
                unreachableSince = now;
            unreachable = true;
            if (now - unreachableSince >= unreachablePatience)
                return {Outcome::Kind::failed,
                        {},
                        QStringLiteral("the running pellory instance (process %1) does not answer at %2")
                            .arg(instance->pid)
                            .arg(instance->socketPath)};
        } else {
            unreachable = false;
        }
        if (SteadyClock::now() >= deadline)
            return {Outcome::Kind::failed,
                    {},
                    QStringLiteral("another pellory process keeps holding %1").arg(m_paths.lockFile)};
    }
}

} // namespace pellory
