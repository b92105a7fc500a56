#pragma once

#include <QByteArray>
#include <QString>

namespace pellory {

/**
 * The lock every process that changes the user's files holds: an advisory
 * lock (flock) on a file that stays in place. The kernel releases it when the
 * holder ends, however it ends, so it is never stale; taking it writes nothing,
 * so it can be taken on a full disk. Two WriterLock objects exclude each other
 * even within one process.
 */
class WriterLock {
public:
    enum class Error {
        none,
        held,  ///< another holder has it
        failed ///< the file could not be opened or locked; errorString() says why
    };

    explicit WriterLock(QString path);
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    /** Takes the lock, retrying for up to `timeoutMs` while another holder has it. */
    bool tryLock(int timeoutMs = 0);
    /** Releases the lock (no-op when not held). */
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    QString path() const { return m_path; }

    /**
     * Replaces the file's content with `note` for others to read while this
     * holder has the lock (its pid, where it answers). Best effort: on a full
     * disk the note stays empty. Only while locked.
     */
    void setNote(const QByteArray& note);
    /** What the holder of the lock file at `path` wrote with setNote(); empty if nothing. */
    static QByteArray readNote(const QString& path);

private:
    QString m_path;
    int m_fd = -1;
    Error m_error = Error::none;
    QString m_errorString;
};

} // namespace pellory
