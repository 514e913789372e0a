/*
 * Shuts down both directions of a socket; negative descriptors are ignored.
 */
#include "platform/SocketShutdown.h"

#include <sys/socket.h>

namespace platform {

void ShutDownSocket(std::intptr_t socket) {
    if (socket >= 0)
        ::shutdown(static_cast<int>(socket), SHUT_RDWR);
}

} // namespace platform
