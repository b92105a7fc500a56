#include "app/InstanceGate.h"

#include "app/CommandClient.h"

#include <QFile>
#include <QFileInfo>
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

/** The socket the lock's holder announced, if it is another one than ours. */
QString announcedSocket(const QString& lockFile, const QString& ownSocket) {
    const QList<QByteArray> lines = WriterLock::readNote(lockFile).split('\n');
    if (lines.size() < 2)
        return {};
    const QString socket = QFile::decodeName(lines.at(1));
    if (socket.isEmpty() || !QFileInfo(socket).isAbsolute() || socket == ownSocket)
        return {};
    return socket;
}

QByteArray pidLine() {
    return QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
}

} // namespace

InstanceGate::InstanceGate(RuntimePaths paths) : m_paths(std::move(paths)), m_lock(m_paths.lockFile) {}

InstanceGate::Outcome InstanceGate::sendOrLock(const CommandProtocol::Request& request,
                                               std::chrono::milliseconds replyTimeout,
                                               std::chrono::milliseconds patience) {
    using SteadyClock = std::chrono::steady_clock;
    const SteadyClock::time_point deadline = SteadyClock::now() + patience;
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
        // An instance started in another environment (another XDG_RUNTIME_DIR,
        // or none) listens elsewhere; it said where in the lock file.
        const QString announced = announcedSocket(m_paths.lockFile, m_paths.socketFile);
        socket = !announced.isEmpty() && isOwnPrivateSocket(announced) ? announced : m_paths.socketFile;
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
