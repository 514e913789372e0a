/*
 * Waits the given milliseconds: on the pump when one is given, otherwise by sleeping the calling
 * thread.
 */
#include "collect/Pause.h"

#include <chrono>
#include <thread>

namespace collect {

void Pause(net::EventPump* pump, int milliseconds) {
    const std::chrono::milliseconds duration(milliseconds);
    if (pump)
        pump->waitFor(duration);
    else
        std::this_thread::sleep_for(duration);
}

} // namespace collect
