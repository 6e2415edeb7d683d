#include "operator/date_time.h"
#include "support/test_support.h"

#include <ctime>

using namespace selvane;
using namespace selvane::test;

namespace {

date_time at(unsigned year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0,
             unsigned second = 0) {
    return {second, minute, hour, day, month, year, 1};
}

TEST(DateTimeTest, SecondsCountFrom1998) {
    EXPECT_EQ(date_time_seconds(at(1998, 1, 1)), 0u);
    EXPECT_EQ(date_time_seconds(at(1998, 1, 1, 23, 59, 59)), 86399u);
    EXPECT_EQ(date_time_seconds(at(1999, 1, 1)), 31536000u);
    EXPECT_EQ(date_time_seconds(at(2000, 3, 1)), 68256000u); // 29 February 2000 counts
    EXPECT_EQ(date_time_seconds(at(2026, 12, 7, 21, 4, 37)), 913064677u);
}

// Every fourth year is a leap year until 2100, so up to then the count is
// the calendar's: checked day by day against the C library.
TEST(DateTimeTest, SecondsFollowTheCalendarUntil2100) {
    std::tm origin{};
    origin.tm_year = 98;
    origin.tm_mday = 1;
    const std::time_t base = timegm(&origin);
    for (std::time_t t = base; t < base + 102LL * 365 * 86400; t += 86400 + 3661) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        date_time dt =
            at(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        ASSERT_EQ(date_time_seconds(dt), static_cast<uint32_t>(t - base)) << std::asctime(&tm);
    }
}

TEST(DateTimeTest, FormatIsDayMonthYearAndTime) {
    EXPECT_EQ(format_date_time(at(2026, 12, 7, 21, 4, 37)), "07.12.2026 21:04:37");
    EXPECT_EQ(format_date_time(at(1998, 1, 1)), "01.01.1998 00:00:00");
}

class LocalClockTest : public VirtualTimeTest {};

TEST_F(LocalClockTest, DateTimeComesFromTheProcessClockInLocalTime) {
    clock.set_wall_time(local_time(2026, 12, 7, 21, 4, 37));
    date_time dt;
    get_date_time(dt);
    EXPECT_EQ(format_date_time(dt), "07.12.2026 21:04:37");
    EXPECT_EQ(dt.weekday, 2u); // a Monday; Sunday is 1
}

} // namespace
