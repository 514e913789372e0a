/*
 * Converts seconds to local calendar time, and a calendar back to seconds read as UTC.
 */
#include "platform/Clock.h"

namespace platform {

std::tm LocalCalendar(std::time_t moment) {
    std::tm calendar{};
    localtime_s(&calendar, &moment);
    return calendar;
}

long long SecondsOfCalendar(const std::tm& calendar) {
    std::tm copy = calendar;
    return static_cast<long long>(_mkgmtime(&copy));
}

} // namespace platform
