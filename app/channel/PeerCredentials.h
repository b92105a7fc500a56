#pragma once

#include <QtGlobal>
#include <optional>
#include <sys/types.h>

namespace pellory {

/** The user id of the process at the other end of a connected local socket; nullopt if unknown. */
std::optional<uid_t> peerUserId(qintptr socketDescriptor);

} // namespace pellory
