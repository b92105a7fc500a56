#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

/** Whole-file reading and writing of the user's own files, readable by nobody else. */
namespace pellory::PrivateFiles {

struct ReadResult {
    enum class Status { missing, unreadable, read };
    Status status = Status::missing;
    QByteArray bytes;
    QString error; ///< why the file could not be read (unreadable only)
};

/** Reads the whole file at `path`. */
ReadResult readWhole(const QString& path);

/**
 * Writes `bytes` to `path` atomically (a temporary file renamed over the old
 * one) with mode 0600, creating the file's folder (mode 0700) and any missing
 * parents first. False on any failure; the old file is then left as it was.
 */
bool writeAtomically(const QString& path, const QByteArray& bytes);

/**
 * Renames `path` to "<path>.corrupt-<yyyyMMddTHHmmssZ of moment>" (a counter
 * is appended when that name is taken). The new path, or nullopt on failure.
 */
std::optional<QString> moveAside(const QString& path, const QDateTime& moment);

} // namespace pellory::PrivateFiles
