#pragma once

#include "platform/WindowServer.h"

namespace pellory {

/**
 * Whether a process with this id exists, whoever owns it (a process of another
 * user counts). Every backend answers WindowServer::isTerminated() with it.
 */
bool processExists(ProcessId pid);

} // namespace pellory
