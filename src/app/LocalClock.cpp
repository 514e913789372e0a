#include "app/LocalClock.h"

#include "platform/Clock.h"

namespace app {

LocalTime CurrentLocalTime() {
    const auto now = std::chrono::system_clock::now();
    LocalTime result;
    result.calendar = platform::LocalCalendar(std::chrono::system_clock::to_time_t(now));
    result.millisecond = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    return result;
}

long long SecondsSince0800(const std::tm& local) {
    // The fields read as a clock reading without any zone, which is what the count asks for:
    // the local reading minus the reading 1970-01-01 08:00:00.
    return platform::SecondsOfCalendar(local) - 8 * 3600;
}

std::string MillisecondStamp() {
    const LocalTime now = CurrentLocalTime();
    return std::to_string(SecondsSince0800(now.calendar) * 1000 + now.millisecond);
}

} // namespace app
