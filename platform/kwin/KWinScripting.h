#pragma once

#include <QDBusConnection>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace pellory {

class KWinAnswerReceiver;

/** What one script run gave: its answer, or why there is none. */
struct KWinScriptResult {
    std::optional<QJsonValue> answer;
    QString error;     ///< set when there is no answer
    bool late = false; ///< the script ran but had not answered when the wait ended
    explicit operator bool() const { return answer.has_value(); }
};

/**
 * Runs JavaScript inside KWin and brings back its answer: the script is
 * written to a private folder, loaded and started through org.kde.KWin
 * /Scripting, and unloaded once it has answered on a D-Bus object of ours. Each run is one
 * round trip and is bounded by the timeout, so a KWin that hangs or vanishes
 * costs at most that long. Any thread may call, also several at once.
 *
 * Answers arrive on a private bus connection whose receiving object lives on a
 * thread of its own, so a caller that blocks the main thread (a capture does)
 * still gets its answer.
 */
class KWinScripting {
public:
    explicit KWinScripting(std::chrono::milliseconds timeout = std::chrono::seconds(3));
    ~KWinScripting();
    KWinScripting(const KWinScripting&) = delete;
    KWinScripting& operator=(const KWinScripting&) = delete;

    /** The unique bus name that owns org.kde.KWin; empty when KWin is not on the bus. */
    QString kwinOwner();
    /**
     * Runs `body` as the body of a function that sees `params` (this value,
     * turned into a JavaScript literal) and calls `answer(value)` once with
     * any JSON value. A script that throws or never answers gives an error.
     */
    KWinScriptResult run(const QString& body, const QJsonObject& params = {});
    /** The same, waiting for the answer at most `wait` (and never past the timeout). */
    KWinScriptResult run(const QString& body, const QJsonObject& params, std::chrono::milliseconds wait);

private:
    bool prepareLocked(QString* error);
    QString scriptText(const QString& body, const QJsonObject& params, const QString& token) const;
    bool callKWin(const QString& path, const QString& interface, const QString& method,
                  const QVariantList& args, std::chrono::steady_clock::time_point deadline, QVariant* result,
                  QString* error);

    const std::chrono::milliseconds m_timeout;
    const QString m_connectionName;
    QDBusConnection m_bus;
    std::unique_ptr<QThread> m_thread;
    KWinAnswerReceiver* m_receiver = nullptr; // lives on m_thread
    std::mutex m_folderMutex;
    std::unique_ptr<QTemporaryDir> m_folder; // guarded by m_folderMutex
};

} // namespace pellory
