#include "operator/data_logger.h"

#include "engine/node_table.h"
#include "operator/csv_log.h"
#include "operator/measure_cycle.h"
#include "operator/typed_field.h"

#include <cstdio>
#include <filesystem>
#include <utility>

namespace selvane {

std::optional<int> logger_interval(std::string_view text) {
    const auto v = int_field("Intervall", text, LOGGER_MIN_INTERVAL, LOGGER_MAX_INTERVAL,
                             "Value out of Range:\nIntervall: 5..86400 sec");
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}

std::string logger_cycle_text(const date_time& stamp, const LogCycle& cycle) {
    int measured = 0;
    for (const NodeReading& r : cycle.readings) measured += !r.stale && r.reading.forms ? 1 : 0;
    std::string text = "Cycle " + format_date_time(stamp) + ": " + std::to_string(measured) +
                       " of " + std::to_string(bk_bustarn.anz_knoten) + " nodes measured";
    if (cycle.result == BK_RC_CANCEL)
        text += ", cancelled";
    else if (cycle.result != BK_RC_OK)
        text += ", failed";
    if (!cycle.written) text += ", line not written";
    return text;
}

LoggerTick DataLogger::tick(const date_time& now) {
    LoggerTick tick;
    const uint32_t t = date_time_seconds(now);
    if (t == last_second) return tick;
    const uint32_t rem = t % static_cast<uint32_t>(interval_s);
    char label[96];
    std::snprintf(label, sizeof label, "%s Next Measure in %d sec...",
                  format_date_time(now).c_str(), interval_s - static_cast<int>(rem));
    tick.new_second = true;
    tick.label = label;
    tick.due = rem == 0 && !running_;
    last_second = t;
    return tick;
}

namespace {

bool append_header(const std::string& path, char sep, Clock& time_source) {
    date_time now;
    get_date_time(now, time_source);
    return csv_append_line(path, csv_header_line(now, sep));
}

} // namespace

LogCycle DataLogger::run_cycle(JobRunner& runner, const std::string& path, char sep,
                               const date_time& stamp, const std::function<void()>& after_measure) {
    running_ = true;
    Clock& time = time_source ? *time_source : clock();
    const auto started = time.wall_time();
    const auto begin = time.elapsed();
    MeasureCycle cycle = measure_cycle(runner, -1);
    if (after_measure) after_measure();
    const CsvFile file = csv_log_file(path);
    bool written = file == CsvFile::Log || (file == CsvFile::New && append_header(path, sep, time));
    written = written && csv_append_line(path, csv_data_line(stamp, sep, cycle.readings));
    running_ = false;
    return {cycle.result, written, std::move(cycle.readings), started, time.elapsed() - begin};
}

bool write_csv_header(const std::string& path, char sep, Clock& time_source) {
    return csv_log_file(path) != CsvFile::Refused && append_header(path, sep, time_source);
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace selvane
