/*
 * Waits for a restore service's delayed work by polling from a timer, then passes the collected
 * problems on once, and turns such problems into terminal lines.
 */
#include "app/DelayedWork.h"

#include "app/commandline/TerminalText.h"
#include "workspace/WorkspaceRestoreService.h"

#include <QTimer>

namespace pellory {

namespace {

constexpr int checkIntervalMs = 20;

} // namespace

void whenRestoresSettled(const WorkspaceRestoreService& service, std::uint64_t since, QObject* context,
                         std::function<void(const QStringList& problems)> done) {
    // Here done runs before this function returns, so a caller that starts an event loop to wait
    // must first check whether it was already called.
    if (service.pendingDelayedWork() == 0) {
        done(service.takeProblemsAfter(since));
        return;
    }
    auto* timer = new QTimer(context);
    timer->setInterval(checkIntervalMs);
    // The service is held by reference and must outlive the wait.
    QObject::connect(timer, &QTimer::timeout, context, [timer, &service, since, done = std::move(done)] {
        if (service.pendingDelayedWork() != 0)
            return;
        timer->stop();
        timer->deleteLater();
        done(service.takeProblemsAfter(since));
    });
    timer->start();
}

QString problemLines(const QStringList& problems) {
    QString lines;
    for (const QString& problem : problems)
        lines += QStringLiteral("pellory: ") + terminalSafe(problem) + QLatin1Char('\n');
    return lines;
}

} // namespace pellory
