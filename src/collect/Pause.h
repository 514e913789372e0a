#pragma once
// A short wait that keeps the window alive: the pump processes events throughout; without a
// pump the calling thread sleeps.

#include "net/Fetch.h"

namespace collect {

void Pause(net::EventPump* pump, int milliseconds);

} // namespace collect
