#pragma once

// What the trend's axes show: the stretch of time (following the newest
// reading, or where the operator zoomed and panned), its ticks at round
// times of the local clock, and value axes with round ticks.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selvane {

struct TrendTimeRange {
    int64_t from_ms;
    int64_t to_ms;
    int64_t span() const { return to_ms - from_ms; }
    bool operator==(const TrendTimeRange&) const = default;
};

// The shortest stretch the time axis shows.
constexpr int64_t TREND_MIN_SPAN_MS = 60 * 1000;

// The stretch shown while following the logger: from the first reading,
// growing in round steps (1, 2, 5, 10, 15, 30 minutes, 1, 2, 3, 6, 12, 24,
// 48 hours) until the window is full, then the last window up to the newest
// reading.
TrendTimeRange trend_live_range(int64_t first_ms, int64_t newest_ms, std::chrono::seconds window);

// Where the operator looks: the live stretch until zoomed or panned, then a
// stretch of its own until "Follow" (or a double click) returns to live.
class TrendTimeView {
  public:
    bool following() const { return !fixed_; }
    // The stretch to show, kept inside the live one and never shorter than
    // TREND_MIN_SPAN_MS (unless the live one is).
    TrendTimeRange shown(const TrendTimeRange& live) const;
    // Zooms about centre_ms: factor below 1 shows less time, above 1 more.
    void zoom(const TrendTimeRange& live, int64_t centre_ms, double factor);
    // Moves the stretch by delta_ms (positive: later).
    void pan(const TrendTimeRange& live, int64_t delta_ms);
    void follow() { fixed_.reset(); }

  private:
    std::optional<TrendTimeRange> fixed_;
};

struct TrendTick {
    int64_t time_ms;
    std::string label;
};

// At most max_ticks ticks on round times of the local clock (every 1, 2, 5,
// 10, 15, 30 seconds or minutes, 1, 2, 3, 6, 12 hours or a day), labelled
// "HH:MM" ("HH:MM:SS" below a minute apart). When the stretch crosses
// midnight the first tick and the first of every new day carry the date as
// well: "08.12. 00:00".
std::vector<TrendTick> trend_time_ticks(const TrendTimeRange& range, int max_ticks);

struct TrendValueAxis {
    double min;
    double max;
    double step;  // between two ticks, from min
    int decimals; // the labels' digits after the point
};

// A value axis over lo..hi with round ticks (1, 2, 2.5 or 5 times a power of
// ten) and ends on ticks, with at most max_ticks intervals. Equal ends get a
// little room around them; no values at all (lo > hi) give 0..1.
TrendValueAxis trend_value_axis(double lo, double hi, int max_ticks);

// The trend's window of hours: 1 to 72.
constexpr int TREND_MIN_HOURS = 1;
constexpr int TREND_MAX_HOURS = 72;

// The typed number of hours: a whole number within 1..72, read as every
// typed number is; anything else is reported and gives nothing.
std::optional<int> trend_hours(std::string_view text);

// "dd.mm.yyyy hh:mm:ss" of a time in ms since 1970, on the local clock.
std::string trend_time_text(int64_t time_ms);

// A stretch as a title shows it: "07.12.2026 21:04:00 - 22:04:00", with the
// second date when it ends on another day.
std::string trend_range_text(const TrendTimeRange& range);

} // namespace selvane
