#include "collect/Pause.h"

#include <chrono>
#include <thread>

namespace collect {

void Pause(net::EventPump* pump, int milliseconds) {
    if (pump)
        pump->processPendingEvents();
    std::thread sleeper(
        [milliseconds] { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); });
    sleeper.join();
    if (pump)
        pump->processPendingEvents();
}

} // namespace collect
