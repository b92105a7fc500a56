/*
 * Loads the KWin scripts from the Qt resources built into the program and puts common.js in front
 * of each. The joined texts stay in function-local statics, so each resource is read once, on
 * first use.
 */
#include "platform/kwin/KWinWindowScripts.h"

#include <QFile>

namespace pellory::KWinWindowScripts {

namespace {

QString resource(const QString& name) {
    QFile file(QStringLiteral(":/kwin/") + name);
    // Built into the binary: a missing script is a broken build, not a runtime condition.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("KWin script %s is not built in", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

QString withCommon(const QString& name) {
    static const QString common = resource(QStringLiteral("common.js"));
    // The newline keeps a trailing line comment in common.js from swallowing the script's first
    // line.
    return common + QLatin1Char('\n') + resource(name);
}

} // namespace

QString list() {
    static const QString script = withCommon(QStringLiteral("list.js"));
    return script;
}

QString act() {
    static const QString script = withCommon(QStringLiteral("act.js"));
    return script;
}

QString ownWindow() {
    static const QString script = withCommon(QStringLiteral("own.js"));
    return script;
}

} // namespace pellory::KWinWindowScripts
