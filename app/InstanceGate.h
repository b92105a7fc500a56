#pragma once

#include "app/CommandProtocol.h"
#include "app/RuntimeDirectory.h"

#include <QLockFile>
#include <QString>
#include <chrono>
#include <optional>

namespace pellory {

/**
 * Decides whether this process talks to the running instance or does the work
 * itself. Every process that changes the files holds the per-user lock from
 * loading them to its last save (the instance for its whole life), so taking
 * the lock also proves that no instance answers.
 */
class InstanceGate {
public:
    struct Outcome {
        enum class Kind {
            replied, ///< the running instance answered `reply`
            locked,  ///< no instance: this process holds the lock now
            failed,  ///< neither: `error` says why
        };
        Kind kind = Kind::failed;
        CommandProtocol::Reply reply;
        QString error;
    };

    explicit InstanceGate(RuntimePaths paths);
    /** Withdraws the announcement of announceInstance(). */
    ~InstanceGate();
    InstanceGate(const InstanceGate&) = delete;
    InstanceGate& operator=(const InstanceGate&) = delete;

    /**
     * Sends `request` to the running instance, waiting up to `replyTimeout` for
     * the answer. When none listens, takes the lock instead; while another
     * command holds it, tries both again until `patience` has passed. When the
     * holder is the running instance and its socket does not answer, gives up
     * after `unreachablePatience` instead (long enough for the instance to open
     * its socket again).
     */
    Outcome sendOrLock(const CommandProtocol::Request& request, std::chrono::milliseconds replyTimeout,
                       std::chrono::milliseconds patience,
                       std::chrono::milliseconds unreachablePatience = std::chrono::seconds(3));

    /**
     * Tells later processes, beside the lock, that the lock's holder is the
     * instance listening at `socketPath`; the caller holds the lock. Lets a
     * command fail at once with the right reason when the instance cannot be
     * reached, and find it when its own runtime folder differs.
     */
    bool announceInstance(const QString& socketPath);

    const RuntimePaths& paths() const { return m_paths; }
    /** Released by the destructor, or earlier by unlock(). */
    void unlock() { m_lock.unlock(); }

private:
    struct Announced {
        qint64 pid = 0;
        QString socketPath;
    };
    /** The announced instance, when it is the one holding the lock now. */
    std::optional<Announced> lockHoldingInstance() const;

    RuntimePaths m_paths;
    QString m_announcement;
    QLockFile m_lock;
    bool m_announced = false;
};

} // namespace pellory
