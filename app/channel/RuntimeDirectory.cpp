#include "app/channel/RuntimeDirectory.h"

#include "app/DataDirectory.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace pellory {

namespace {

bool fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Plain joins rather than QDir: every command starts here, and QDir's machinery costs it more
// than the join.
QString joined(const QString& folder, QLatin1StringView name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

RuntimePaths RuntimePaths::in(const QString& directory) {
    return {directory, joined(directory, QLatin1StringView("instance.lock")),
            joined(directory, QLatin1StringView("command.sock"))};
}

std::optional<RuntimePaths> preparePrivateDirectory(const QString& directory, QString* error) {
    const QByteArray path = QFile::encodeName(directory);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        fail(error, QStringLiteral("Could not create %1: %2").arg(directory, systemError()));
        return std::nullopt;
    }
    // Whoever controls this folder could answer our commands or take our lock:
    // it has to be ours and closed to everyone else.
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        fail(error, QStringLiteral("Could not inspect %1: %2").arg(directory, systemError()));
        return std::nullopt;
    }
    if (!S_ISDIR(info.st_mode)) {
        fail(error, QStringLiteral("%1 is not a folder").arg(directory));
        return std::nullopt;
    }
    if (info.st_uid != ::getuid()) {
        fail(error, QStringLiteral("%1 belongs to another user").arg(directory));
        return std::nullopt;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        fail(error, QStringLiteral("Could not make %1 private: %2").arg(directory, systemError()));
        return std::nullopt;
    }
    return RuntimePaths::in(directory);
}

std::optional<RuntimePaths> userRuntimeFolder(QString* error) {
    // Not QStandardPaths::RuntimeLocation: without XDG_RUNTIME_DIR it makes up a
    // folder of its own (with a warning), while every process started that way
    // (cron, ssh) must meet the others in /tmp/pellory-UID, checked as ours below.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QDir::isAbsolutePath(runtime)
               ? preparePrivateDirectory(joined(runtime, QLatin1StringView("pellory")), error)
               : preparePrivateDirectory(QLatin1StringView("/tmp/pellory-") + QString::number(::getuid()), error);
}

std::optional<RuntimePaths> userRuntimePaths(QString* error) {
    std::optional<RuntimePaths> paths = userRuntimeFolder(error);
    if (!paths)
        return std::nullopt;
    // The lock guards the files, so it lives beside them: a process started
    // without XDG_RUNTIME_DIR (cron, ssh, a service) meets the same lock.
    const QString dataFolder = joined(applicationSupportDirectory(), QLatin1StringView("Pellory"));
    if (!PrivateFiles::ensurePrivateFolder(dataFolder, error))
        return std::nullopt;
    paths->lockFile = joined(dataFolder, QLatin1StringView("writer.lock"));
    return paths;
}

} // namespace pellory
