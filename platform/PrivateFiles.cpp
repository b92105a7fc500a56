#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellory::PrivateFiles {

namespace {

WriteCalls& activeCalls() {
    static WriteCalls calls = WriteCalls::system();
    return calls;
}

QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

/** The whole buffer, or false with errno set: a short write is retried until it fails outright. */
bool writeAll(const WriteCalls& calls, int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = calls.write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

/** Makes the rename itself durable; a failure here cannot undo a save that already happened. */
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

WriteCalls WriteCalls::system() {
    return {[](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
            [](int fd) { return ::fsync(fd); }, [](int fd) { return ::close(fd); },
            [](const char* from, const char* to) { return std::rename(from, to); }};
}

ScopedWriteCalls::ScopedWriteCalls(WriteCalls calls) {
    activeCalls() = std::move(calls);
}

ScopedWriteCalls::~ScopedWriteCalls() {
    activeCalls() = WriteCalls::system();
}

// The files hold URLs that may carry tokens, so our own folder is private from
// the moment it exists. Parents above it are shared folders and keep the
// default mode.
bool ensurePrivateFolder(const QString& folder, QString* error) {
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    const auto notAFolder = [&] { return fail(error, QStringLiteral("%1 is not a folder").arg(folder)); };
    if (info.exists())
        return notAFolder();
    const QString parent = info.absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return fail(error, QStringLiteral("could not create %1").arg(parent));
    // A concurrent creator may have won the race; that is as good.
    if (::mkdir(QFile::encodeName(info.absoluteFilePath()).constData(), 0700) != 0 && errno != EEXIST)
        return fail(error, QStringLiteral("could not create %1: %2").arg(folder, reason(errno)));
    if (!QFileInfo(folder).isDir())
        return notAFolder();
    return true;
}

ReadResult readWhole(const QString& path, qint64 maxBytes) {
    QFile file(path);
    if (!file.exists())
        return {ReadResult::Status::missing, {}, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {ReadResult::Status::unreadable, {}, file.errorString()};
    const auto tooLarge = [&] {
        return ReadResult{ReadResult::Status::tooLarge,
                          {},
                          QStringLiteral("the file is larger than %1 bytes").arg(maxBytes)};
    };
    if (file.size() > maxBytes)
        return tooLarge();
    // The file may grow while it is read: never take more than the bound. The
    // buffer starts at the file's size, not at the bound, which a read of the
    // bound would allocate whatever the file holds.
    QByteArray bytes(std::min(file.size(), maxBytes) + 1, Qt::Uninitialized);
    qint64 filled = 0;
    while (true) {
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                return tooLarge();
            bytes.resize(std::min(2 * bytes.size(), maxBytes + 1));
        }
        const qint64 read = file.read(bytes.data() + filled, bytes.size() - filled);
        if (read < 0)
            return {ReadResult::Status::unreadable, {}, file.errorString()};
        if (read == 0)
            break;
        filled += read;
    }
    if (filled > maxBytes)
        return tooLarge();
    bytes.truncate(filled);
    return {ReadResult::Status::read, std::move(bytes), {}};
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    const QFileInfo target(path);
    QString folderProblem;
    if (!ensurePrivateFolder(target.absolutePath(), &folderProblem))
        return fail(error, QStringLiteral("Could not write %1: %2").arg(path, folderProblem));
    const WriteCalls& calls = activeCalls();
    // QSaveFile is not used: it has been seen to report success when its final
    // flush failed on a full disk, and then the empty file replaces the user's.
    // Every step here is checked before the rename, the only step that touches
    // the old file.
    QByteArray temporary = QFile::encodeName(target.absoluteFilePath()) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return fail(error, QStringLiteral("Could not write %1: %2").arg(path, reason(errno)));
    const auto abandon = [&](int code) {
        ::unlink(temporary.constData());
        return fail(error, QStringLiteral("Could not write %1: %2").arg(path, reason(code)));
    };
    if (!writeAll(calls, fd, bytes) || calls.fsync(fd) != 0) {
        const int code = errno;
        calls.close(fd);
        return abandon(code);
    }
    // Some file systems (NFS, quotas) report a failed write only here.
    if (calls.close(fd) != 0)
        return abandon(errno);
    if (calls.rename(temporary.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return abandon(errno);
    syncFolder(target.absolutePath());
    return true;
}

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
                     static_cast<qint64>(info.st_size),
                     static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::optional<QString> moveAside(const QString& path, const QDateTime& moment) {
    const QString base = path + QStringLiteral(".corrupt-") +
                         moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss")) + QLatin1Char('Z');
    // QFile::rename never replaces an existing file, so an earlier copy is never lost.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = attempt == 0 ? base : base + QStringLiteral("-%1").arg(attempt);
        if (QFileInfo::exists(target))
            continue;
        if (QFile::rename(path, target))
            return target;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace pellory::PrivateFiles
