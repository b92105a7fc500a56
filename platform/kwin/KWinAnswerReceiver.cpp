/*
 * Hands answers that arrive over D-Bus to the callers waiting in take(). expect() has to run
 * before a script can answer, since settle() drops answers to tokens it does not find in
 * m_pending. take() removes the token, so an answer after the deadline is dropped too.
 */
#include "platform/kwin/KWinAnswerReceiver.h"

#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace pellory {

void KWinAnswerReceiver::expect(const QString& token, const QString& sender) {
    std::lock_guard lock(m_mutex);
    m_pending[token] = Pending{sender, std::nullopt};
}

std::optional<KWinAnswerReceiver::Outcome>
KWinAnswerReceiver::take(const QString& token, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    m_settled.wait_until(lock, deadline, [&] {
        const auto it = m_pending.find(token);
        // An unknown token ends the wait at once instead of lasting until the deadline.
        return it == m_pending.end() || it->second.outcome.has_value();
    });
    const auto it = m_pending.find(token);
    if (it == m_pending.end())
        return std::nullopt;
    // Still empty after a timeout, which gives the caller nullopt.
    std::optional<Outcome> outcome = std::move(it->second.outcome);
    m_pending.erase(it);
    return outcome;
}

void KWinAnswerReceiver::settle(const QString& token, Outcome outcome) {
    // Called on the receiver's own thread, inside the D-Bus call: message() is valid.
    const QString sender = message().service();
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_pending.find(token);
        // Only the first outcome counts; a later one from the same sender cannot replace it.
        if (it == m_pending.end() || it->second.sender != sender || it->second.outcome)
            return;
        it->second.outcome = std::move(outcome);
    }
    // Waiters for different tokens share this condition, so waking just one could wake the wrong
    // one.
    m_settled.notify_all();
}

void KWinAnswerReceiver::answer(const QString& token, const QString& json) {
    // Wrapped in an array, so that a bare number or string parses as well.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + json.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
        settle(token, {std::nullopt, QStringLiteral("KWin script answered with malformed JSON")});
        return;
    }
    settle(token, {document.array().first(), {}});
}

void KWinAnswerReceiver::fail(const QString& token, const QString& reason) {
    settle(token, {std::nullopt, QStringLiteral("KWin script failed: ") + reason.left(500)});
}

} // namespace pellory
