#include "app/LocalClock.h"

namespace app {

LocalTime CurrentLocalTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    LocalTime result;
    localtime_r(&seconds, &result.calendar);
    result.millisecond = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    return result;
}

long long SecondsSince0800(const std::tm& local) {
    std::tm copy = local;
    // timegm reads the fields as a clock reading without any zone, which is what the count
    // asks for: the local reading minus the reading 1970-01-01 08:00:00.
    return static_cast<long long>(timegm(&copy)) - 8 * 3600;
}

std::string MillisecondStamp() {
    const LocalTime now = CurrentLocalTime();
    return std::to_string(SecondsSince0800(now.calendar) * 1000 + now.millisecond);
}

} // namespace app
