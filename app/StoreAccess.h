#pragma once

#include "store/WorkspaceStore.h"

#include <QString>
#include <functional>
#include <iosfwd>
#include <memory>

namespace pellory {

/**
 * How a command reaches the store: the running instance's own store, or one
 * opened for this process. nullptr when there is none to work on; the reason
 * has been written to the stream then.
 */
using StoreAccess = std::function<WorkspaceStore*(std::ostream& err)>;

/**
 * Why the store started without the saved list, as lines for stderr; empty
 * when it loaded fine or has since saved a list of its own.
 */
QString describeLoadFailure(const WorkspaceStore& store);

/**
 * `store` when commands may work on it; otherwise nullptr after writing
 * describeLoadFailure() to `err`, so that no command works on a list that only
 * looks empty. The running instance and a command run in-process both decide
 * through this.
 */
WorkspaceStore* usableStore(WorkspaceStore& store, std::ostream& err);

/**
 * A store opened on first use and kept for the rest of the process. When
 * start-up could not use states.json, every access reports why (and where the
 * file went) and gives nullptr, so that no command works on a list that only
 * looks empty.
 */
class LazyStore {
public:
    explicit LazyStore(std::function<std::unique_ptr<WorkspaceStore>()> open);

    StoreAccess access();
    /** The store, if it has been opened. */
    WorkspaceStore* opened() const { return m_store.get(); }

private:
    std::function<std::unique_ptr<WorkspaceStore>()> m_open;
    std::unique_ptr<WorkspaceStore> m_store;
};

} // namespace pellory
