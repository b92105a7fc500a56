#pragma once

#include "app/channel/CommandProtocol.h"
#include "app/channel/RuntimeDirectory.h"
#include "app/channel/WriterLock.h"

#include <QString>
#include <chrono>

namespace pellory {

/**
 * Decides whether this process talks to the running instance or does the work
 * itself. Every process that changes the files holds the lock of the data
 * folder from loading them to its last save (the instance for its whole life),
 * so taking the lock also proves that no instance answers.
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

    const RuntimePaths& paths() const { return m_paths; }
    /** Released by the destructor, or earlier by unlock(). */
    void unlock() { m_lock.unlock(); }
    /**
     * Tells later processes, through the lock file, that the lock's holder
     * answers at `socketPath`: a command whose own runtime folder differs (no
     * XDG_RUNTIME_DIR under cron or ssh) still reaches the instance. Only
     * while locked.
     */
    void announce(const QString& socketPath);

private:
    RuntimePaths m_paths;
    WriterLock m_lock;
};

} // namespace pellory
