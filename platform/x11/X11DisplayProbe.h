#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace pellory {

/**
 * Whether the X display named by $DISPLAY answers: connects once and hangs up.
 * nullopt when it does; otherwise why not, as a sentence for the user: unset,
 * refused or gone, or no answer within `timeout` (a server that accepts but is
 * stopped). Call it before anything that would abort on a missing display.
 */
std::optional<QString> x11DisplayProblem(std::chrono::milliseconds timeout);

} // namespace pellory
