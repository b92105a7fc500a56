#include "platform/ProcessLiveness.h"

#include <cerrno>
#include <csignal>

namespace pellory {

bool processExists(ProcessId pid) {
    if (pid <= 0)
        return false;
    // Signal 0 only checks: EPERM means the process exists but is not ours.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

} // namespace pellory
