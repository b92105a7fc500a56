#pragma once

#include <QDBusContext>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace pellory {

/**
 * The D-Bus object KWin scripts answer to. Each run waits for its own token;
 * calls from anyone but the bus name that owned org.kde.KWin when the run
 * began are ignored, so no other client of the bus can forge an answer.
 */
class KWinAnswerReceiver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pellory.KWinScriptAnswer")

public:
    struct Outcome {
        std::optional<QJsonValue> answer;
        QString error;
    };

    /** Starts waiting for the answer of `token`, accepted only from `sender`. */
    void expect(const QString& token, const QString& sender);
    /** Waits until `token` has an outcome or `deadline` passes (nullopt then), and forgets it. */
    std::optional<Outcome> take(const QString& token, std::chrono::steady_clock::time_point deadline);

public Q_SLOTS:
    Q_SCRIPTABLE void answer(const QString& token, const QString& json);
    Q_SCRIPTABLE void fail(const QString& token, const QString& reason);

private:
    void settle(const QString& token, Outcome outcome);

    struct Pending {
        QString sender;
        std::optional<Outcome> outcome;
    };
    std::mutex m_mutex;
    std::condition_variable m_settled;
    std::map<QString, Pending> m_pending;
};

} // namespace pellory
