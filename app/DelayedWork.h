#pragma once

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace pellory {

class WorkspaceRestoreService;

/**
 * Calls `done` on the main thread once no restore of `service` has delayed work
 * left (at once when there is none), with the problems of the restores started
 * after the one numbered `since` (see WorkspaceRestoreService::restoresStarted).
 * Checks a few times a second while work is pending, so the background work
 * never has to reach into the main thread. Nothing is called once `context` is
 * gone.
 */
void whenRestoresSettled(const WorkspaceRestoreService& service, std::uint64_t since, QObject* context,
                         std::function<void(const QStringList& problems)> done);

/**
 * Each problem as a line "pellory: PROBLEM" for standard error, safe for a
 * terminal. A command that reports any fails: a restore whose windows did not
 * all land is no plain success.
 */
QString problemLines(const QStringList& problems);

} // namespace pellory
