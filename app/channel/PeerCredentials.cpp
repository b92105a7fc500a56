/*
 * Asks the kernel through SO_PEERCRED for the user id behind a local socket; a negative
 * descriptor, failed call or unexpected result size gives nullopt.
 */
#include "app/channel/PeerCredentials.h"

#include <sys/socket.h>

namespace pellory {

std::optional<uid_t> peerUserId(qintptr socketDescriptor) {
    if (socketDescriptor < 0)
        return std::nullopt;
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof(credentials))
        return std::nullopt;
    return credentials.uid;
}

} // namespace pellory
