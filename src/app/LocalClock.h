#pragma once
// The program's clock readings: local broken-down time, and the "seconds since 1970-01-01
// 08:00:00 local time" count used in default package names and picture names. The count makes
// no time-zone correction: on a UTC+8 machine it equals the ordinary Unix time.

#include <chrono>
#include <ctime>
#include <string>

namespace app {

struct LocalTime {
    std::tm calendar{};  // local date and time
    int millisecond = 0; // millisecond of the local clock
};

LocalTime CurrentLocalTime();

// Seconds from 1970-01-01 08:00:00 to the given local date and time, both read as local clock
// readings.
long long SecondsSince0800(const std::tm& local);

// SecondsSince0800 of now, times 1000, plus the current millisecond, as decimal text.
std::string MillisecondStamp();

} // namespace app
