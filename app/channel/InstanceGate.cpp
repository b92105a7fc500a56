#include "app/channel/InstanceGate.h"

#include "app/channel/CommandClient.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace pellory {

namespace {

constexpr int lockAttemptMs = 100;

/**
 * Whether `socketPath` can only be the user's own: a socket owned by this user
 * in a folder owned by this user and closed to everyone else. The path comes
 * from the lock file, so it is checked before anything is sent there.
 */
bool isOwnPrivateSocket(const QString& socketPath) {
    struct stat socketInfo {};
    struct stat folderInfo {};
    if (::lstat(QFile::encodeName(socketPath).constData(), &socketInfo) != 0 ||
        ::lstat(QFile::encodeName(QFileInfo(socketPath).absolutePath()).constData(), &folderInfo) != 0)
        return false;
    return S_ISSOCK(socketInfo.st_mode) && socketInfo.st_uid == ::getuid() && S_ISDIR(folderInfo.st_mode) &&
           folderInfo.st_uid == ::getuid() && (folderInfo.st_mode & 077) == 0;
}

/** The instance that holds the lock, as it announced itself in the lock file. */
struct AnnouncedInstance {
    qint64 pid = 0;
    QString socketPath;
};

/** nullopt while the holder is a command (its note names no socket) or wrote nothing yet. */
std::optional<AnnouncedInstance> announcedInstance(const QString& lockFile) {
    const QList<QByteArray> lines = WriterLock::readNote(lockFile).split('\n');
    if (lines.size() < 2)
        return std::nullopt;
    const QString socket = QFile::decodeName(lines.at(1));
    if (socket.isEmpty() || !QFileInfo(socket).isAbsolute())
        return std::nullopt;
    return AnnouncedInstance{lines.at(0).toLongLong(), socket};
}

QByteArray pidLine() {
    return QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
}

} // namespace

InstanceGate::InstanceGate(RuntimePaths paths) : m_paths(std::move(paths)), m_lock(m_paths.lockFile) {}

InstanceGate::Outcome InstanceGate::sendOrLock(const CommandProtocol::Request& request,
                                               std::chrono::milliseconds replyTimeout,
                                               std::chrono::milliseconds patience,
                                               std::chrono::milliseconds unreachablePatience) {
    using SteadyClock = std::chrono::steady_clock;
    const SteadyClock::time_point deadline = SteadyClock::now() + patience;
    // Since when the lock's holder has been the instance and its socket has not answered.
    SteadyClock::time_point unreachableSince{};
    bool unreachable = false;
    QString socket = m_paths.socketFile;
    while (true) {
        const CommandClient::Result result = CommandClient::send(socket, request, replyTimeout);
        if (const auto* reply = std::get_if<CommandProtocol::Reply>(&result))
            return {Outcome::Kind::replied, *reply, {}};
        if (const auto* broken = std::get_if<CommandClient::Broken>(&result))
            return {Outcome::Kind::failed, {}, broken->reason};
        if (m_lock.tryLock(lockAttemptMs)) {
            m_lock.setNote(pidLine());
            return {Outcome::Kind::locked, {}, {}};
        }
        if (m_lock.error() != WriterLock::Error::held)
            return {
                Outcome::Kind::failed,
                {},
                QStringLiteral("could not take the lock %1: %2").arg(m_paths.lockFile, m_lock.errorString())};
        const std::optional<AnnouncedInstance> instance = announcedInstance(m_paths.lockFile);
        if (instance) {
            // An instance started in another environment (another XDG_RUNTIME_DIR,
            // or none) listens elsewhere; it said where in the lock file.
            socket = instance->socketPath != m_paths.socketFile && isOwnPrivateSocket(instance->socketPath)
                         ? instance->socketPath
                         : m_paths.socketFile;
            // The instance holds the lock for its whole life: waiting for it to let
            // go is pointless, only its socket coming back (it listens again after a
            // failure) is worth a short wait.
            const SteadyClock::time_point now = SteadyClock::now();
            if (!unreachable)
                unreachableSince = now;
            unreachable = true;
            if (now - unreachableSince >= unreachablePatience)
                return {Outcome::Kind::failed,
                        {},
                        QStringLiteral("the running pellory instance (process %1) does not answer at %2")
                            .arg(instance->pid)
                            .arg(socket)};
        } else {
            unreachable = false;
        }
        if (SteadyClock::now() >= deadline)
            return {Outcome::Kind::failed,
                    {},
                    QStringLiteral("another pellory process keeps holding %1").arg(m_paths.lockFile)};
    }
}

void InstanceGate::announce(const QString& socketPath) {
    m_lock.setNote(pidLine() + QFile::encodeName(socketPath) + '\n');
}

} // namespace pellory
