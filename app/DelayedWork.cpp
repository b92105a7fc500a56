#include "app/DelayedWork.h"

#include "workspace/WorkspaceRestoreService.h"

#include <QTimer>

namespace pellory {

namespace {

constexpr int checkIntervalMs = 20;

} // namespace

void whenRestoresSettled(const WorkspaceRestoreService& service, QObject* context,
                         std::function<void()> done) {
    if (service.pendingDelayedWork() == 0) {
        done();
        return;
    }
    auto* timer = new QTimer(context);
    timer->setInterval(checkIntervalMs);
    QObject::connect(timer, &QTimer::timeout, context, [timer, &service, done = std::move(done)] {
        if (service.pendingDelayedWork() != 0)
            return;
        timer->stop();
        timer->deleteLater();
        done();
    });
    timer->start();
}

} // namespace pellory
