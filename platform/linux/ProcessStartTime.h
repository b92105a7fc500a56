#pragma once

#include "platform/WindowServer.h"

#include <QDateTime>
#include <optional>

namespace pellory {

/**
 * When the process started, to the clock tick (from /proc); nullopt when it
 * has ended or cannot be read. None of its windows can be older. Any thread.
 */
std::optional<QDateTime> processStartTime(ProcessId pid);

} // namespace pellory
