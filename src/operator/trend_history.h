#pragma once

// The logged readings kept for the trend plot: one series per node value,
// grouped into plots by unit, the last hours in rings of fixed size so that
// a logger left running for days uses no more memory than after one window.

#include "engine/node_reading.h"
#include "operator/data_logger.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace selvane {

struct TrendReading {
    int adr;
    int column;        // the value's place among the node's values
    std::string label; // "[ADR] descr", plus the column's name when the node has several
    std::string unit;  // the plot it belongs to, UTF-8
    double value;      // NaN: no value in this cycle
};

// The plot a value belongs to: its unit symbol ("°C", "bar", "mbar", "m/s"),
// "%rH" for humidity, and "counts" for raw and counted values.
std::string trend_unit(const ValueUnit& unit);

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
    std::string unit;
};

struct TrendGroup {
    std::string unit;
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

    // One logging cycle. A known series missing from readings reads NaN.
    void add_cycle(int64_t time_ms, const std::vector<TrendReading>& readings);
    // Breaks every line (logging stopped): the next cycle starts new lines.
    void add_gap();

    size_t cycles() const { return count_; }
    size_t capacity() const { return capacity_; }
    std::chrono::seconds window() const { return window_; }
    int64_t time_ms(size_t cycle) const { return times_[slot(cycle)]; } // 0: oldest kept
    double value(size_t series, size_t cycle) const { return values_[series][slot(cycle)]; }
    const std::vector<TrendSeriesInfo>& series() const { return series_; }

    // The units in the order they first appeared, each with its series.
    std::vector<TrendGroup> groups() const;
    // The series' line as drawn: split at every missing value, thinned to
    // about max_points points; the points next to a gap and the newest are
    // always kept.
    std::vector<TrendSegment> segments(size_t series, size_t max_points) const;

  private:
    size_t slot(size_t cycle) const { return (head_ + cycle) % capacity_; }
    size_t series_index(const TrendReading& r);
    void drop_oldest();

    void trim_to_window();

    std::chrono::seconds window_;
    int min_interval_s_;
    size_t capacity_;
    std::vector<int64_t> times_;             // ring of the cycles' times
    std::vector<std::vector<float>> values_; // per series, a ring aligned with times_
    std::vector<size_t> missing_;            // per series, the NaN values kept
    std::vector<TrendSeriesInfo> series_;
    std::map<std::tuple<int, int, std::string>, size_t> index_; // (adr, column, unit) -> series
    size_t head_ = 0;
    size_t count_ = 0;
    uint64_t first_number_ = 0; // running number of the oldest kept cycle
};

} // namespace selvane
