#include "store/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pellory::PrivateFiles {

namespace {

constexpr QFileDevice::Permissions userOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions userOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The files hold URLs that may carry tokens, so our own folder is private from
// the moment it exists. Parents above it are shared folders and keep the
// default mode.
bool ensureFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists())
        return false;
    QDir parent = info.absoluteDir();
    if (!parent.exists() && !QDir().mkpath(parent.absolutePath()))
        return false;
    // A concurrent creator may have won the race; that is as good.
    return parent.mkdir(info.fileName(), userOnlyFolder) || QFileInfo(folder).isDir();
}

} // namespace

ReadResult readWhole(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return {ReadResult::Status::missing, {}, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {ReadResult::Status::unreadable, {}, file.errorString()};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {ReadResult::Status::unreadable, {}, file.errorString()};
    return {ReadResult::Status::read, std::move(bytes), {}};
}

bool writeAtomically(const QString& path, const QByteArray& bytes) {
    if (!ensureFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Applies to the temporary file, so the content is never visible with a wider mode.
    if (!file.setPermissions(userOnlyFile) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QString> moveAside(const QString& path, const QDateTime& moment) {
    const QString base = path + QStringLiteral(".corrupt-") +
                         moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss")) + QLatin1Char('Z');
    // QFile::rename never replaces an existing file, so an earlier copy is never lost.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = attempt == 0 ? base : base + QStringLiteral("-%1").arg(attempt);
        if (QFileInfo::exists(target))
            continue;
        if (QFile::rename(path, target))
            return target;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace pellory::PrivateFiles
