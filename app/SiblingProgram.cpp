/*
 * Locates a program relative to the running executable and replaces this process with it, so
 * control comes back only on failure.
 */
#include "app/SiblingProgram.h"

#include "app/channel/CommandForwarding.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pellory {

namespace {

QString programPath(const QString& name) {
    // The link names the real binary, so a start through PATH or a symlink finds the same folder.
    const QString folder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    const QString beside = folder + QLatin1Char('/') + name;
    if (QFileInfo(beside).isExecutable())
        return beside;
    // Existence is not checked here; a missing program surfaces as the execv error.
    return QFileInfo(folder + QStringLiteral("/" PELLORY_PROGRAMS_FROM_BINARY "/") + name).absoluteFilePath();
}

} // namespace

int becomeSiblingProgram(const QString& name, char** argv) {
    const QString program = programPath(name);
    ::execv(QFile::encodeName(program).constData(), argv);
    return fail(QStringLiteral("cannot start %1: %2").arg(program, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace pellory
