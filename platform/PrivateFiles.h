#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <sys/types.h>

/** Whole-file reading and writing of the user's own files, readable by nobody else. */
namespace pellory::PrivateFiles {

struct ReadResult {
    enum class Status {
        missing,    ///< no file at the path
        unreadable, ///< it exists but could not be read
        tooLarge,   ///< it is larger than the caller allows; nothing was read
        read
    };
    Status status = Status::missing;
    QByteArray bytes;
    QString error; ///< why the file could not be read (unreadable and tooLarge only)
};

/** Reads the whole file at `path`, refusing (tooLarge) one of more than `maxBytes`. */
ReadResult readWhole(const QString& path, qint64 maxBytes);

/**
 * Writes `bytes` to `path` atomically (a temporary file beside it, written,
 * flushed to disk and closed, then renamed over the old one) with mode 0600,
 * creating the file's folder (mode 0700) and any missing parents first. False
 * on any failure, with `error` set to the path and the system's reason; the old
 * file is then left as it was and no temporary file remains.
 */
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

/**
 * Creates `folder` with mode 0700 (its missing parents with the default mode)
 * unless it exists. False with `error` set when it cannot be created or a
 * non-folder is in the way.
 */
bool ensurePrivateFolder(const QString& folder, QString* error = nullptr);

/** One version of a file: replacing it (a new inode) or editing it in place (size, time) changes it. */
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

/** The stamp of the file at `path` now; nullopt when there is none. */
std::optional<FileStamp> stampOf(const QString& path);

/**
 * Renames `path` to "<path>.corrupt-<yyyyMMddTHHmmssZ of moment>" (a counter
 * is appended when that name is taken). The new path, or nullopt on failure.
 */
std::optional<QString> moveAside(const QString& path, const QDateTime& moment);

/**
 * The system calls behind writeAtomically(). Tests swap them for failing ones
 * (ScopedWriteCalls) to prove that no failure goes unseen; everyone else gets
 * the real calls.
 */
struct WriteCalls {
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;

    static WriteCalls system();
};

/** Makes writeAtomically() use `calls` until destroyed. Main thread only; not nestable. */
class ScopedWriteCalls {
public:
    explicit ScopedWriteCalls(WriteCalls calls);
    ~ScopedWriteCalls();
    ScopedWriteCalls(const ScopedWriteCalls&) = delete;
    ScopedWriteCalls& operator=(const ScopedWriteCalls&) = delete;
};

} // namespace pellory::PrivateFiles
