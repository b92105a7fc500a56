#include "app/channel/WriterLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pellory {

namespace {

constexpr int retryIntervalMs = 10;
constexpr qint64 maxNoteBytes = 4096;

} // namespace

WriterLock::WriterLock(QString path) : m_path(std::move(path)) {}

WriterLock::~WriterLock() {
    unlock();
}

bool WriterLock::tryLock(int timeoutMs) {
    if (isLocked())
        return true;
    // The file is never removed: removing it would let a later process lock a
    // fresh file while an earlier one still holds the old, unlinked one.
    const QByteArray path = QFile::encodeName(m_path);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // In a folder nobody may write, a lock that exists can still be taken (and
    // then nothing can be saved there anyway, which the save reports).
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = Error::failed;
        m_errorString = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            m_error = Error::failed;
            m_errorString = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        if (timer.elapsed() >= timeoutMs) {
            m_error = Error::held;
            m_errorString = QStringLiteral("held by another process");
            ::close(fd);
            return false;
        }
        QThread::msleep(retryIntervalMs);
    }
    m_fd = fd;
    m_error = Error::none;
    m_errorString.clear();
    return true;
}

void WriterLock::unlock() {
    if (!isLocked())
        return;
    ::close(m_fd); // releases the flock
    m_fd = -1;
}

void WriterLock::setNote(const QByteArray& note) {
    if (!isLocked() || ::ftruncate(m_fd, 0) != 0)
        return;
    const ssize_t written = ::pwrite(m_fd, note.constData(), static_cast<std::size_t>(note.size()), 0);
    // Never a half note: a reader would take a cut path for a real one.
    if (written != note.size() && ::ftruncate(m_fd, 0) != 0)
        return;
}

QByteArray WriterLock::readNote(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(maxNoteBytes);
}

} // namespace pellory
