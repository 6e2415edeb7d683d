#pragma once

// What the trend gives away: the values of a stretch of time as CSV, the
// title of its picture, and a value as the readout shows it.

#include "operator/trend_axes.h"
#include "operator/trend_history.h"

#include <string>
#include <vector>

namespace selvane {

// A value with the series' digits, or "-" when the cycle has none.
std::string trend_value_text(double value, int decimals);

// The picture's title: "Logger Trend  07.12.2026 21:04:00 - 22:04:00  data.csv"
// (file: the name of the logged file, without its folder; left out when empty).
std::string trend_picture_title(const TrendTimeRange& range, const std::string& file);

// The logged cycles of the stretch (not the stops), every value as logged,
// as CSV lines without line ends in the log's manner (Windows-1252): a
// header with "Time" and every series' label and unit ("[0101] oC [°C]"),
// then one line per cycle with its time stamp and the values; a missing
// value is an empty field. With ';' as separator the values get decimal
// commas, as in the log.
std::vector<std::string> trend_csv(const TrendHistory& history, const std::vector<size_t>& series,
                                   const TrendTimeRange& range, char sep);

// Writes the lines into path, each ending in CR LF; reports "Can't write
// '%s'" and returns false when that fails.
bool write_trend_csv(const std::string& path, const std::vector<std::string>& lines);

} // namespace selvane
