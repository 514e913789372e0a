/*
 * Builds operation-log lines from a local time. TimeText turns the broken-down time into a GBK
 * date-and-time text. The two LogLine overloads put that text before the message, one at a given
 * time and one at the current time.
 */
#include "app/OperationLog.h"

#include "app/LocalClock.h"
#include "text/Gbk.h"

namespace app {

using namespace text::literals;

std::string TimeText(const std::tm& local) {
    static const std::string kYear = "年"_gbk, kMonth = "月"_gbk, kDay = "日"_gbk, kHour = "时"_gbk,
                             kMinute = "分"_gbk, kSecond = "秒"_gbk;
    std::string out = std::to_string(local.tm_year + 1900) + kYear +
                      std::to_string(local.tm_mon + 1) + kMonth + std::to_string(local.tm_mday) +
                      kDay;
    const std::string hour = std::to_string(local.tm_hour) + kHour;
    const std::string minute = std::to_string(local.tm_min) + kMinute;
    // The first non-zero part from the seconds up decides how much of the time is kept. For
    // example, 9:03:00 keeps hours and minutes, and 9:00:00 keeps only the hour.
    if (local.tm_sec != 0)
        out += hour + minute + std::to_string(local.tm_sec) + kSecond;
    else if (local.tm_min != 0)
        out += hour + minute;
    else if (local.tm_hour != 0)
        out += hour;
    return out;
}

std::string LogLine(const std::tm& local, std::string_view message) {
    std::string line = TimeText(local);
    line += message;
    return line;
}

std::string LogLine(std::string_view message) {
    return LogLine(CurrentLocalTime().calendar, message);
}

} // namespace app
