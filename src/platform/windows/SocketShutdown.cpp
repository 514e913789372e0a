/*
 * Shuts down sending and receiving on a Winsock socket, skipping INVALID_SOCKET.
 */
#include "platform/SocketShutdown.h"

#include <winsock2.h>

namespace platform {

void ShutDownSocket(std::intptr_t socket) {
    const auto handle = static_cast<SOCKET>(socket);
    if (handle != INVALID_SOCKET)
        ::shutdown(handle, SD_BOTH);
}

} // namespace platform
