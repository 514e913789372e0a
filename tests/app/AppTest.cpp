/*
 * Checks the text forms of local times, the log line built from them, the program's paths, and
 * that the millisecond stamp is decimal and close to the current local time, all from std::tm
 * values built by Time.
 */
#include "app/LocalClock.h"
#include "app/OperationLog.h"
#include "app/ProgramPaths.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

using namespace app;
using namespace text::literals;

namespace {

// Fills only the calendar fields, with tm_year counted from 1900 and tm_mon from 0; the rest,
// tm_isdst included, stay zero.
std::tm Time(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

} // namespace

TEST(OperationLog, TimeTextShortensAtWholeMinutesHoursAndMidnight) {
    struct Case {
        std::tm time;
        std::string expected;
    } cases[] = {
        {Time(2013, 5, 7, 9, 3, 12), "2013年5月7日9时3分12秒"_gbk},
        {Time(2013, 5, 7, 9, 0, 12), "2013年5月7日9时0分12秒"_gbk},
        {Time(2013, 5, 7, 0, 0, 5), "2013年5月7日0时0分5秒"_gbk},
        {Time(2013, 5, 7, 9, 3, 0), "2013年5月7日9时3分"_gbk},
        {Time(2013, 5, 7, 0, 3, 0), "2013年5月7日0时3分"_gbk},
        {Time(2013, 12, 31, 23, 0, 0), "2013年12月31日23时"_gbk},
        {Time(2013, 5, 7, 0, 0, 0), "2013年5月7日"_gbk},
    };
    // Zero fields are dropped only from the end: 9:00:12 keeps its "0分", while 0:00:00 leaves the
    // date alone.
    for (const Case& c : cases)
        EXPECT_EQ(TimeText(c.time), c.expected);
    // The message follows the time text directly, keeping its leading spaces and line break.
    EXPECT_EQ(LogLine(Time(2013, 5, 7, 0, 0, 0), "  done\r\n"), "2013年5月7日  done\r\n"_gbk);
}

TEST(ProgramPaths, DefaultPackagePathCountsFrom0800LocalWithoutPadding) {
    EXPECT_EQ(SecondsSince0800(Time(1970, 1, 1, 8, 0, 10)), 10);
    // Whole days give a multiple of 86400: 15832 days are 1367884800 seconds.
    EXPECT_EQ(SecondsSince0800(Time(2013, 5, 7, 8, 0, 0)), 1367884800);
    EXPECT_EQ(DefaultPackagePath("/opt/t", 10), "/opt/t/aliT10.csv");
    EXPECT_EQ(OptionsPath("/opt/t"), "/opt/t/options/options.ini");
    EXPECT_FALSE(ProgramDirectory().empty());
    EXPECT_NE(ProgramDirectory().back(), '/');
}

TEST(LocalClock, MillisecondStampIsDecimalAndCurrent) {
    const std::string stamp = MillisecondStamp();
    ASSERT_FALSE(stamp.empty());
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
    const long long seconds = SecondsSince0800(CurrentLocalTime().calendar);
    // The stamp counts milliseconds, so dividing by 1000 gives seconds; the two clock reads may
    // straddle a tick, hence the tolerance of 2.
    EXPECT_NEAR(std::stoll(stamp) / 1000, seconds, 2);
}
