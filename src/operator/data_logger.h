#pragma once

// The data logger's decisions, shared by the logger window and the
// command-line logger: the interval check, when a measurement is due, and
// the logging cycle that measures all nodes and appends one CSV line.

#include "engine/job_runner.h"
#include "engine/node_reading.h"
#include "operator/csv_log.h"
#include "operator/date_time.h"

#include "link/clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selvane {

constexpr int LOGGER_MIN_INTERVAL = 5;
constexpr int LOGGER_MAX_INTERVAL = 86400;
constexpr int LOGGER_DEFAULT_INTERVAL = 120;
// How often the logger looks at the clock.
constexpr int LOGGER_TICK_MS = 500;

// The typed interval, a whole number of 5..86400 seconds; nothing
// (reported) otherwise.
std::optional<int> logger_interval(std::string_view text);

// What one logging cycle did: the measurement's result and readings, and
// whether its line (and the header of a new file) reached the file.
struct LogCycle {
    int result;
    bool written;
    std::vector<NodeReading> readings;
    std::chrono::system_clock::time_point started; // wall time, when the measurement began
    std::chrono::nanoseconds duration;             // measuring and writing the line
};

// What a logging cycle did, as the trend's status line tells it: "Cycle
// 07.12.2026 21:05:00: 12 of 13 nodes measured" with ", failed" or
// ", cancelled" and ", line not written" where that happened.
std::string logger_cycle_text(const date_time& stamp, const LogCycle& cycle);

struct LoggerTick {
    bool new_second = false; // false: this second was handled already, nothing to do
    std::string label;       // the countdown the window shows
    bool due = false;        // a measurement is due now
};

class DataLogger {
  public:
    // Measurements fall on the seconds counted from 1998-01-01 00:00:00 that
    // are multiples of the interval. A due second that comes while a cycle
    // still runs is skipped, so cycles never overlap.
    LoggerTick tick(const date_time& now);

    // Measures all nodes and appends their line, headed by a header when the
    // file is new; a file that is not one of the logger's is refused (see
    // csv_log_file) and left as it is. stamp is the time of the tick.
    // after_measure runs between the measurement and the writing (the window
    // redraws its node list there); the cycle's readings come back with the
    // result for every other use.
    LogCycle run_cycle(JobRunner& runner, const std::string& path, char sep, const date_time& stamp,
                       const std::function<void()>& after_measure = {});

    bool cycle_running() const { return running_; }

    // Where the header of a new file takes its time stamp; tick and
    // run_cycle are given theirs by the caller, from the same clock.
    Clock* time_source = nullptr; // nullptr: the process clock

    int interval_s = LOGGER_DEFAULT_INTERVAL;
    int64_t last_second = -1; // the second the last tick handled; never reset

  private:
    bool running_ = false;
};

// Appends a header line with the current time ("Write Header...", without
// its question about an existing file), stamped with time_source's local
// time; false when the file could not be written or is not one of the
// logger's (see csv_log_file, which reports why).
bool write_csv_header(const std::string& path, char sep, Clock& time_source = clock());

bool file_exists(const std::string& path);

} // namespace selvane
