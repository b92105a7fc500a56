#pragma once

#include <QString>
#include <optional>

namespace pellory {

/** Where the running instance listens for commands, and the lock of the user's files. */
struct RuntimePaths {
    QString directory;
    QString lockFile;   ///< held by every process that changes the files
    QString socketFile; ///< the running instance listens here

    /** The socket and the lock both inside `directory`. */
    static RuntimePaths in(const QString& directory);
};

/**
 * The per-user runtime folder "pellory": under $XDG_RUNTIME_DIR when that is an
 * absolute path, else /tmp/pellory-<uid>. Creates it with mode 0700 when
 * missing. The folder must be a real directory (not a link) owned by this user;
 * access for others is taken away. nullopt with `error` set otherwise. Enough to
 * reach the running instance; userRuntimePaths adds the lock of the files.
 */
std::optional<RuntimePaths> userRuntimeFolder(QString* error = nullptr);

/**
 * userRuntimeFolder with the lock of the user's files: "writer.lock" in the data
 * folder (applicationSupportDirectory()/Pellory, created with mode 0700 when
 * missing) whatever the runtime folder.
 */
std::optional<RuntimePaths> userRuntimePaths(QString* error = nullptr);

/** The same checks for a given folder (tests). */
std::optional<RuntimePaths> preparePrivateDirectory(const QString& directory, QString* error = nullptr);

} // namespace pellory
