/*
 * Asks KWin for the pointer position and moves a window of this process, both by running the same
 * script with a different "op" parameter. Each call blocks until the script has answered or the
 * timeout has passed, and a failure is logged and returned as nullopt or false.
 */
#include "platform/kwin/KWinOwnWindows.h"

#include "platform/kwin/KWinScripting.h"
#include "platform/kwin/KWinWindowScripts.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QLoggingCategory>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(lcOwn, "pellory.kwin.own")

std::optional<QPoint> pointOf(const QJsonValue& value) {
    const QJsonObject point = value.toObject();
    if (!point.value(QLatin1String("x")).isDouble() || !point.value(QLatin1String("y")).isDouble())
        return std::nullopt;
    return QPoint(qRound(point.value(QLatin1String("x")).toDouble()),
                  qRound(point.value(QLatin1String("y")).toDouble()));
}

} // namespace

KWinOwnWindows::KWinOwnWindows(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

KWinOwnWindows::~KWinOwnWindows() = default;

KWinScripting& KWinOwnWindows::scripting() {
    // Created on the first request and then kept, so later requests reuse its bus connection and
    // thread.
    if (!m_scripting)
        m_scripting = std::make_unique<KWinScripting>(m_timeout);
    return *m_scripting;
}

std::optional<QPoint> KWinOwnWindows::pointerPosition() {
    const KWinScriptResult result =
        scripting().run(KWinWindowScripts::ownWindow(), {{QStringLiteral("op"), QStringLiteral("pointer")}});
    if (!result) {
        qCInfo(lcOwn) << "no pointer position from KWin:" << result.error;
        return std::nullopt;
    }
    return pointOf(*result.answer);
}

bool KWinOwnWindows::placeOwnWindow(const QString& title, QPoint topLeft) {
    const QJsonObject params{{QStringLiteral("op"), QStringLiteral("place")},
                             {QStringLiteral("pid"), QCoreApplication::applicationPid()},
                             {QStringLiteral("title"), title},
                             {QStringLiteral("at"), QJsonObject{{QStringLiteral("x"), topLeft.x()},
                                                                {QStringLiteral("y"), topLeft.y()}}}};
    const KWinScriptResult result = scripting().run(KWinWindowScripts::ownWindow(), params);
    if (!result) {
        qCInfo(lcOwn) << "KWin did not place" << title << ":" << result.error;
        return false;
    }
    // The script ran without error but answered null, which counts as a failed placement.
    if (result.answer->isNull()) {
        qCInfo(lcOwn) << "KWin shows no window" << title << "of this process";
        return false;
    }
    return true;
}

} // namespace pellory
