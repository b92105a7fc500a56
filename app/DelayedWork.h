#pragma once

#include <QObject>
#include <functional>

namespace pellory {

class WorkspaceRestoreService;

/**
 * Calls `done` on the main thread once no restore of `service` has delayed work
 * left (at once when there is none). Checks a few times a second, so the
 * background work never has to reach into the main thread. Nothing is called
 * once `context` is gone.
 */
void whenRestoresSettled(const WorkspaceRestoreService& service, QObject* context,
                         std::function<void()> done);

} // namespace pellory
