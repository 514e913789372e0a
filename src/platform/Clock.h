#pragma once
// Calendar readings of the system clock.

#include <ctime>

namespace platform {

// The local date and time of a moment, in the system's time zone.
std::tm LocalCalendar(std::time_t moment);

// The seconds from 1970-01-01 00:00:00 to a calendar reading, the reading taken as it stands,
// without any time zone (UTC).
long long SecondsOfCalendar(const std::tm& calendar);

} // namespace platform
