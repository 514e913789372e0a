#pragma once
// A short wait that keeps the window alive: pending events are processed before and after a
// sleep on a short-lived thread of its own.

#include "net/Fetch.h"

namespace collect {

void Pause(net::EventPump* pump, int milliseconds);

} // namespace collect
