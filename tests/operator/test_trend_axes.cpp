#include "operator/trend_axes.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace selvane;

namespace {

constexpr int64_t S = 1000;
constexpr int64_t MIN = 60 * S;
constexpr int64_t HOUR = 60 * MIN;

int64_t ms(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// 7 December 2026 on the local clock.
int64_t dec7(int hour, int minute, int second = 0) {
    return ms(test::local_time(2026, 12, 7, hour, minute, second));
}

// The time axis starts at the first reading and grows in round steps until
// the window is full; then it shows the last window.
TEST(TrendTimeAxisTest, LiveRangeGrowsFromTheFirstReadingThenScrolls) {
    const int64_t first = dec7(8, 0);
    const struct {
        int64_t newest;
        std::chrono::seconds window;
        TrendTimeRange range;
    } cases[] = {
        {first, std::chrono::hours(24), {first, first + MIN}},
        {first + 40 * S, std::chrono::hours(24), {first, first + MIN}},
        {first + 3 * MIN, std::chrono::hours(24), {first, first + 5 * MIN}},
        {first + 50 * MIN, std::chrono::hours(24), {first, first + HOUR}},
        {first + 50 * MIN, std::chrono::hours(1), {first, first + HOUR}},
        {first + 7 * HOUR, std::chrono::hours(24), {first, first + 12 * HOUR}},
        {first + 7 * HOUR, std::chrono::hours(5), {first + 2 * HOUR, first + 7 * HOUR}},
        {first + 30 * HOUR, std::chrono::hours(72), {first, first + 48 * HOUR}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.newest - first) / S);
        EXPECT_EQ(trend_live_range(first, c.newest, c.window), c.range);
    }
}

// Zooming and panning leave the live range behind until "Follow"; the view
// never leaves the kept stretch, and zooming out to all of it follows again.
TEST(TrendTimeAxisTest, ZoomAndPanStayInsideTheKeptStretch) {
    const TrendTimeRange live{dec7(8, 0), dec7(10, 0)};
    TrendTimeView view;
    EXPECT_TRUE(view.following());
    view.zoom(live, dec7(9, 0), 0.5);
    EXPECT_FALSE(view.following());
    EXPECT_EQ(view.shown(live), (TrendTimeRange{dec7(8, 30), dec7(9, 30)}));

    view.pan(live, -45 * MIN);
    EXPECT_EQ(view.shown(live), (TrendTimeRange{dec7(8, 0), dec7(9, 0)})) << "stops at the start";
    view.zoom(live, dec7(8, 0), 0.0001);
    EXPECT_EQ(view.shown(live), (TrendTimeRange{dec7(8, 0), dec7(8, 1)})) << "a minute at least";

    // The logger goes on: the view stays where it is while it is kept.
    const TrendTimeRange later{dec7(8, 30), dec7(10, 30)};
    EXPECT_EQ(view.shown(later), (TrendTimeRange{dec7(8, 30), dec7(8, 31)}));

    view.zoom(later, dec7(9, 0), 1e6);
    EXPECT_TRUE(view.following());
    view.pan(later, MIN);
    view.follow();
    EXPECT_EQ(view.shown(later), later);
}

// Ticks on round times of the local clock, as many as fit; the date where
// the stretch crosses midnight.
TEST(TrendTimeAxisTest, TicksFallOnRoundClockTimes) {
    using Labels = std::vector<std::string>;
    const struct {
        TrendTimeRange range;
        int max_ticks;
        Labels labels;
        int64_t first;
    } cases[] = {
        {{dec7(8, 52, 35), dec7(9, 7, 35)}, 8, {"08:54", "08:56", "08:58"}, dec7(8, 54)},
        {{dec7(8, 52, 35), dec7(9, 7, 35)}, 4, {"08:55", "09:00", "09:05"}, dec7(8, 55)},
        {{dec7(8, 0, 3), dec7(8, 0, 58)}, 6, {"08:00:10", "08:00:20", "08:00:30"}, dec7(8, 0, 10)},
        {{dec7(8, 0), dec7(8, 1)}, 8, {"08:00:00", "08:00:10", "08:00:20"}, dec7(8, 0)},
        {{dec7(21, 10), dec7(21, 10) + 6 * HOUR},
         4,
         {"07.12. 22:00", "08.12. 00:00", "02:00"},
         dec7(22, 0)},
        {{dec7(1, 0), dec7(1, 0) + 72 * HOUR},
         8,
         {"07.12. 12:00", "08.12. 00:00", "12:00"},
         dec7(12, 0)},
    };
    for (const auto& c : cases) {
        const std::vector<TrendTick> ticks = trend_time_ticks(c.range, c.max_ticks);
        SCOPED_TRACE(trend_range_text(c.range));
        ASSERT_GE(ticks.size(), 3u);
        EXPECT_LE(ticks.size(), static_cast<size_t>(c.max_ticks));
        EXPECT_EQ((Labels{ticks[0].label, ticks[1].label, ticks[2].label}), c.labels);
        EXPECT_EQ(ticks[0].time_ms, c.first);
        for (const TrendTick& t : ticks) {
            EXPECT_GE(t.time_ms, c.range.from_ms);
            EXPECT_LE(t.time_ms, c.range.to_ms);
        }
    }
}

// On the night the clocks go back the hours stay round on the local clock.
TEST(TrendTimeAxisTest, TicksStayOnRoundHoursWhenSummerTimeEnds) {
    const char* saved = std::getenv("TZ");
    const std::string old = saved ? saved : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // 25 October 2026 03:00 summer time became 02:00 winter time.
    const int64_t evening = ms(test::local_time(2026, 10, 24, 20, 0, 0));
    const std::vector<TrendTick> ticks = trend_time_ticks({evening, evening + 13 * HOUR}, 8);
    std::vector<std::string> labels;
    for (const TrendTick& t : ticks) labels.push_back(t.label);
    if (saved) {
        setenv("TZ", old.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    EXPECT_EQ(labels, (std::vector<std::string>{"24.10. 20:00", "22:00", "25.10. 00:00", "02:00",
                                                "04:00", "06:00", "08:00"}));
}

// Value axes end on round ticks around the values; at most the intervals asked for.
TEST(TrendValueAxisTest, RoundTicksAroundTheValues) {
    const struct {
        double lo, hi;
        int max_ticks;
        TrendValueAxis axis;
    } cases[] = {
        {20.4, 66.7, 6, {20, 70, 10, 0}},
        {0.12, 0.97, 5, {0, 1, 0.2, 1}},
        {0.12, 0.97, 4, {0, 1, 0.25, 2}},
        {-419401, 4613411, 6, {-1000000, 5000000, 1000000, 0}},
        {1013.25, 1013.25, 5, {1000, 1025, 5, 0}},
        {0, 0, 5, {-1, 1, 0.5, 1}},
        {1, 0, 5, {0, 1, 0.2, 1}}, // nothing to show
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
        const TrendValueAxis a = trend_value_axis(c.lo, c.hi, c.max_ticks);
        EXPECT_DOUBLE_EQ(a.min, c.axis.min);
        EXPECT_DOUBLE_EQ(a.max, c.axis.max);
        EXPECT_DOUBLE_EQ(a.step, c.axis.step);
        EXPECT_EQ(a.decimals, c.axis.decimals);
    }
}

class TrendHoursTest : public test::VirtualTimeTest {};

// The hours field takes a whole number of hours from 1 to 72, and nothing else.
TEST_F(TrendHoursTest, OneToSeventyTwoAndNothingElse) {
    const char* const range = "Value out of Range:\nHours: 1..72";
    const struct {
        const char* text;
        std::optional<int> hours;
        std::string refusal;
    } cases[] = {
        {"24", 24, ""},
        {" 72 ", 72, ""},
        {"+3", 3, ""},
        {"0", std::nullopt, range},
        {"73", std::nullopt, range},
        {"-5", std::nullopt, range},
        {"2x", std::nullopt, "Not a number:\nHours: '2x'"},
        {"1.5", std::nullopt, "Not a number:\nHours: '1.5'"},
        {"", std::nullopt, "Not a number:\nHours: ''"},
    };
    for (const auto& c : cases) {
        reports.clear();
        EXPECT_EQ(trend_hours(c.text), c.hours) << c.text;
        const auto shown = reports.reports();
        ASSERT_EQ(shown.size(), c.hours ? 0u : 1u) << c.text;
        if (!c.hours) {
            EXPECT_EQ(shown[0].text, c.refusal);
        }
    }
}

} // namespace
