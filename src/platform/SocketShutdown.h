#pragma once
// Ending a connection from our side without closing its socket, so that whoever owns the
// socket (the transfer library) finds it dead at its next look and closes it itself.

#include <cstdint>

namespace platform {

// Shuts both directions of the connection on `socket` (a native socket handle); nothing when
// the handle is not a socket.
void ShutDownSocket(std::intptr_t socket);

} // namespace platform
