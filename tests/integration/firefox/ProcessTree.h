#pragma once

#include <QString>
#include <chrono>
#include <sys/types.h>
#include <vector>

namespace pellory::test {

/**
 * The processes below this test process, read from /proc. Browsers detach from
 * whoever launched them (GIO forks twice, Firefox's crash helper starts a
 * session of its own); once adoptOrphans() made this process their subreaper
 * they all stay below it, so a test can find and end exactly its own.
 */
namespace ProcessTree {

/** Makes this process the parent of every orphaned descendant; false if the kernel refused. */
bool adoptOrphans();
/** Every living descendant of this process (zombies excluded, and reaped when they are our children). */
std::vector<pid_t> descendants();
/** Whether the process exists and has not exited (a zombie child of ours is reaped and counts as gone). */
bool isAlive(pid_t pid);
/** The process's command name (/proc/PID/comm), empty once it is gone. */
QString commandName(pid_t pid);
/**
 * Kills every descendant (SIGKILL) and waits until none is left or `timeout`
 * passed; the ones still alive then.
 */
std::vector<pid_t> killAll(std::chrono::milliseconds timeout);

/**
 * Processes anywhere on the system (inside the tree or escaped from it) whose
 * program lies in `directory` and whose environment holds `entry` exactly
 * (e.g. "HOME=/tmp/x/home"). Only this user's processes can be read.
 */
std::vector<pid_t> programsWithEnvironment(const QString& directory, const QByteArray& entry);

} // namespace ProcessTree

} // namespace pellory::test
