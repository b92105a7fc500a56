#include "app/InstanceGate.h"

#include "app/CommandClient.h"

namespace pellory {

namespace {

constexpr int lockAttemptMs = 100;

} // namespace

InstanceGate::InstanceGate(RuntimePaths paths) : m_paths(std::move(paths)), m_lock(m_paths.lockFile) {
    // The instance keeps the lock for as long as it runs; only a dead holder
    // (its process gone) makes the lock stale, never its age.
    m_lock.setStaleLockTime(0);
}

InstanceGate::Outcome InstanceGate::sendOrLock(const CommandProtocol::Request& request,
                                               std::chrono::milliseconds replyTimeout,
                                               std::chrono::milliseconds patience) {
    using SteadyClock = std::chrono::steady_clock;
    const SteadyClock::time_point deadline = SteadyClock::now() + patience;
    while (true) {
        const CommandClient::Result result = CommandClient::send(m_paths.socketFile, request, replyTimeout);
        if (const auto* reply = std::get_if<CommandProtocol::Reply>(&result))
            return {Outcome::Kind::replied, *reply, {}};
        if (const auto* broken = std::get_if<CommandClient::Broken>(&result))
            return {Outcome::Kind::failed, {}, broken->reason};
        if (m_lock.tryLock(lockAttemptMs))
            return {Outcome::Kind::locked, {}, {}};
        if (m_lock.error() != QLockFile::LockFailedError)
            return {Outcome::Kind::failed,
                    {},
                    QStringLiteral("could not take the lock %1").arg(m_paths.lockFile)};
        if (SteadyClock::now() >= deadline)
            return {Outcome::Kind::failed,
                    {},
                    QStringLiteral("another pellory process keeps holding %1").arg(m_paths.lockFile)};
    }
}

} // namespace pellory
