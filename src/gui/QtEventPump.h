#pragma once
// The engine's event pump in the windowed program: the window stays alive while the engine
// waits on the user-interface thread.

#include "net/Fetch.h"

namespace gui {

class QtEventPump : public net::EventPump {
public:
    void processPendingEvents() override;
    // Runs a local event loop for about `duration`.
    void waitFor(std::chrono::milliseconds duration) override;
};

} // namespace gui
