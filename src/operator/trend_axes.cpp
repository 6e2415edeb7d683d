#include "operator/trend_axes.h"

#include "operator/date_time.h"
#include "operator/typed_field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace selvane {

namespace {

constexpr int64_t MINUTE_MS = 60 * 1000;
constexpr int64_t HOUR_MS = 60 * MINUTE_MS;

date_time local_at(int64_t time_ms) {
    return local_date_time(
        std::chrono::system_clock::time_point(std::chrono::milliseconds(time_ms)));
}

std::tm local_tm(int64_t time_ms) {
    const std::time_t t = static_cast<std::time_t>(time_ms / 1000 - (time_ms % 1000 < 0 ? 1 : 0));
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// The moment the local clock shows hour:00:00 on the day of day (hours
// beyond 23 run into the next days).
int64_t local_hour_ms(std::tm day, int hour) {
    day.tm_hour = hour;
    day.tm_min = 0;
    day.tm_sec = 0;
    day.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&day)) * 1000;
}

bool same_day(const date_time& a, const date_time& b) {
    return a.day == b.day && a.month == b.month && a.year == b.year;
}

} // namespace

TrendTimeRange trend_live_range(int64_t first_ms, int64_t newest_ms, std::chrono::seconds window) {
    const int64_t window_ms = std::chrono::duration_cast<std::chrono::milliseconds>(window).count();
    const int64_t span = newest_ms - first_ms;
    if (span >= window_ms) return {newest_ms - window_ms, newest_ms};
    static const int64_t steps[] = {1 * MINUTE_MS,  2 * MINUTE_MS,  5 * MINUTE_MS, 10 * MINUTE_MS,
                                    15 * MINUTE_MS, 30 * MINUTE_MS, 1 * HOUR_MS,   2 * HOUR_MS,
                                    3 * HOUR_MS,    6 * HOUR_MS,    12 * HOUR_MS,  24 * HOUR_MS,
                                    48 * HOUR_MS};
    int64_t grown = window_ms;
    for (int64_t step : steps)
        if (step >= span) {
            grown = std::min(step, window_ms);
            break;
        }
    return {first_ms, first_ms + grown};
}

TrendTimeRange TrendTimeView::shown(const TrendTimeRange& live) const {
    if (!fixed_) return live;
    const int64_t span =
        std::clamp(fixed_->span(), std::min(TREND_MIN_SPAN_MS, live.span()), live.span());
    int64_t from = std::clamp(fixed_->from_ms, live.from_ms, live.to_ms - span);
    return {from, from + span};
}

void TrendTimeView::zoom(const TrendTimeRange& live, int64_t centre_ms, double factor) {
    const TrendTimeRange now = shown(live);
    if (now.span() <= 0) return;
    const double scale = std::clamp(
        factor, static_cast<double>(std::min(TREND_MIN_SPAN_MS, live.span())) / now.span(),
        static_cast<double>(live.span()) / now.span());
    const int64_t from =
        centre_ms - std::llround(static_cast<double>(centre_ms - now.from_ms) * scale);
    const int64_t span = std::llround(static_cast<double>(now.span()) * scale);
    fixed_ = TrendTimeRange{from, from + span};
    fixed_ = shown(live);
    // Out to all of it: back to following the logger.
    if (*fixed_ == live) follow();
}

void TrendTimeView::pan(const TrendTimeRange& live, int64_t delta_ms) {
    const TrendTimeRange now = shown(live);
    fixed_ = TrendTimeRange{now.from_ms + delta_ms, now.to_ms + delta_ms};
    fixed_ = shown(live);
}

std::vector<TrendTick> trend_time_ticks(const TrendTimeRange& range, int max_ticks) {
    std::vector<TrendTick> ticks;
    if (range.span() <= 0) return ticks;
    static const int64_t steps_s[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                      600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    int64_t step = 86400 * 1000;
    for (int64_t s : steps_s)
        if (range.span() / (s * 1000) <= std::max(max_ticks, 1) - 1) {
            step = s * 1000;
            break;
        }
    const bool crosses_midnight = !same_day(local_at(range.from_ms), local_at(range.to_ms));
    std::vector<int64_t> at;
    std::tm day = local_tm(range.from_ms);
    for (int64_t midnight = local_hour_ms(day, 0); midnight <= range.to_ms;) {
        std::tm next = day;
        next.tm_mday += 1;
        const int64_t next_midnight = local_hour_ms(next, 0);
        if (step >= HOUR_MS) {
            // Round hours of the local clock, also on a day that changes to or from summer time.
            for (int hour = 0; hour < 24; hour += static_cast<int>(step / HOUR_MS)) {
                const int64_t t = local_hour_ms(day, hour);
                if (t >= range.from_ms && t <= range.to_ms && (at.empty() || t > at.back()))
                    at.push_back(t);
            }
        } else {
            const int64_t k0 = std::max<int64_t>(0, (range.from_ms - midnight + step - 1) / step);
            for (int64_t t = midnight + k0 * step; t < next_midnight && t <= range.to_ms; t += step)
                at.push_back(t);
        }
        day = local_tm(next_midnight);
        midnight = next_midnight;
    }
    date_time previous{};
    for (int64_t t : at) {
        const date_time dt = local_at(t);
        char label[32];
        int n = 0;
        if (crosses_midnight && (ticks.empty() || !same_day(dt, previous)))
            n = std::snprintf(label, sizeof label, "%02u.%02u. ", dt.day, dt.month);
        if (step < MINUTE_MS)
            std::snprintf(label + n, sizeof label - static_cast<size_t>(n), "%02u:%02u:%02u",
                          dt.hour, dt.minute, dt.second);
        else
            std::snprintf(label + n, sizeof label - static_cast<size_t>(n), "%02u:%02u", dt.hour,
                          dt.minute);
        ticks.push_back({t, label});
        previous = dt;
    }
    return ticks;
}

TrendValueAxis trend_value_axis(double lo, double hi, int max_ticks) {
    if (!(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi)) return {0, 1, 0.2, 1};
    if (hi - lo < std::max(std::fabs(lo), std::fabs(hi)) * 1e-9 || hi == lo) {
        const double room = lo != 0 ? std::fabs(lo) * 0.01 : 1.0;
        lo -= room;
        hi += room;
    }
    const int intervals = std::max(max_ticks, 1);
    const double raw = (hi - lo) / intervals;
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    static const double mantissas[] = {1, 2, 2.5, 5};
    for (;; ++exponent) {
        for (double m : mantissas) {
            const double step = m * std::pow(10.0, exponent);
            const double min = std::floor(lo / step + 1e-9) * step;
            const double max = std::ceil(hi / step - 1e-9) * step;
            if ((max - min) / step > intervals + 1e-9) continue;
            const int decimals = std::max(0, -exponent) + (m == 2.5 && exponent <= 0 ? 1 : 0);
            return {min, max > min ? max : min + step, step, decimals};
        }
    }
}

std::optional<int> trend_hours(std::string_view text) {
    const auto hours = int_field("Hours", text, TREND_MIN_HOURS, TREND_MAX_HOURS,
                                 "Value out of Range:\nHours: 1..72");
    if (!hours) return std::nullopt;
    return static_cast<int>(*hours);
}

std::string trend_time_text(int64_t time_ms) {
    return format_date_time(local_at(time_ms));
}

std::string trend_range_text(const TrendTimeRange& range) {
    const date_time from = local_at(range.from_ms), to = local_at(range.to_ms);
    std::string text = format_date_time(from) + " - ";
    const std::string end = format_date_time(to);
    return text + (same_day(from, to) ? end.substr(11) : end);
}

} // namespace selvane
