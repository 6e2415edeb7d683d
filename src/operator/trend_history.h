#pragma once

// The logged readings kept for the trend: one series per node value, the
// last hours in rings of fixed size, so that a logger left running for days
// uses no more memory than after one window. Missing values (failed cycles,
// sensor errors, logger stops) are kept as runs, so that drawing a line
// costs the points it shows, however many gaps it has.

#include "engine/node_reading.h"
#include "operator/data_logger.h"
#include "operator/trend_plots.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace selvane {

struct TrendReading {
    int adr;
    int column; // the value's place among the node's values
    std::string
        label; // "[ADR] descr", plus the column's name when the node has several (Windows-1252)
    TrendPlotKey plot;
    const char* value_fmt; // the reading's value format, which shows the value at column
    double value;          // NaN: no value in this cycle
};

// Every value of every node of a type with values, from a logging cycle's
// readings: a value the sensor could not measure, and every value of a node
// the cycle got no answer from, reads NaN, so the plot leaves a gap. The
// labels come from the node table.
std::vector<TrendReading> trend_readings(const std::vector<NodeReading>& cycle);

struct TrendPoint {
    int64_t time_ms; // since 1970-01-01 00:00:00 UTC
    double value;
};
using TrendSegment = std::vector<TrendPoint>;

struct TrendSeriesInfo {
    int adr;
    int column;
    std::string label;
    TrendPlotKey plot;
    const char* value_fmt;
    TrendColour colour;
};

struct TrendGroup {
    TrendPlotKey plot;
    std::vector<size_t> series; // indices into TrendHistory::series()
};

class TrendHistory {
  public:
    // Keeps the cycles of the last window; cycles come at most every
    // min_interval_s, which sizes the rings.
    explicit TrendHistory(std::chrono::seconds window = std::chrono::hours(24),
                          int min_interval_s = LOGGER_MIN_INTERVAL);

    // Keeps the last window from now on; the cycles already kept stay as far
    // as they fall inside it.
    void set_window(std::chrono::seconds window);

    // One logging cycle. A known series missing from readings reads NaN. A
    // time before the newest kept one (a clock set back) counts as the newest.
    void add_cycle(int64_t time_ms, const std::vector<TrendReading>& readings);
    // Logging stopped: every line ends here, however close the next cycle.
    void add_gap();

    size_t cycles() const { return count_; }
    size_t capacity() const { return capacity_; }
    std::chrono::seconds window() const { return window_; }
    int64_t time_ms(size_t cycle) const { return times_[slot(cycle)]; } // 0: oldest kept
    double value(size_t series, size_t cycle) const { return values_[series][slot(cycle)]; }
    const std::vector<TrendSeriesInfo>& series() const { return series_; }
    // Whether the cycle is a stop of the logger rather than a measurement.
    bool is_stop(size_t cycle) const;

    // The plots in their fixed order, each with its series in the order
    // they first appeared.
    std::vector<TrendGroup> groups() const;

    // The series' line between two times as drawn: split where values are
    // missing, thinned to about max_points points. A point stands for the
    // cycles of its stretch; a gap shows when it is at least that long, and
    // always at a logger stop. The points next to a gap, the first and the
    // newest are always kept, and the same cycles stay in the thinned line
    // as the window slides on. Reaches one cycle beyond each time, so the
    // line runs to the edges of the plot.
    std::vector<TrendSegment> segments(size_t series, int64_t from_ms, int64_t to_ms,
                                       size_t max_points) const;
    std::vector<TrendSegment> segments(size_t series, size_t max_points) const;

    // The measured cycle nearest to a time, if any is kept.
    std::optional<size_t> nearest_cycle(int64_t time_ms) const;
    // The first kept cycle at or after from_ms and the last at or before
    // to_ms; empty when none lies between.
    std::optional<std::pair<size_t, size_t>> cycles_between(int64_t from_ms, int64_t to_ms) const;

  private:
    struct Run { // missing values, by the cycles' running numbers
        uint64_t first;
        uint64_t last;
    };

    size_t slot(size_t cycle) const { return (head_ + cycle) % capacity_; }
    uint64_t number(size_t cycle) const { return first_number_ + cycle; }
    size_t series_index(const TrendReading& r);
    int colour_slot(int adr);
    void drop_oldest();
    void trim_to_window();
    void note_missing(size_t series, uint64_t number);
    // The run holding number, or nullptr.
    const Run* run_at(size_t series, uint64_t number) const;
    bool breaks_line(const Run& run, uint64_t stride) const;
    // The first cycle at or after from_ms / the last at or before to_ms.
    size_t first_at_or_after(int64_t time_ms) const;

    std::chrono::seconds window_;
    int min_interval_s_;
    size_t capacity_;
    std::vector<int64_t> times_;             // ring of the cycles' times
    std::vector<std::vector<float>> values_; // per series, a ring aligned with times_
    std::vector<std::deque<Run>> missing_;   // per series, in order, within the kept cycles
    std::deque<uint64_t> stops_;             // running numbers of the stop cycles kept
    std::vector<TrendSeriesInfo> series_;
    std::map<std::tuple<int, int, Quantity, std::string>, size_t> index_; // -> series
    std::map<int, int> colour_slots_;                                     // adr -> slot
    size_t head_ = 0;
    size_t count_ = 0;
    uint64_t first_number_ = 0; // running number of the oldest kept cycle
};

} // namespace selvane
