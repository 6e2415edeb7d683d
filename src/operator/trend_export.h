#pragma once

// What the trend gives away: the values of a stretch of time as CSV, the
// title of its picture, and a value as the readout shows it.

#include "operator/trend_axes.h"
#include "operator/trend_history.h"

#include <string>
#include <string_view>
#include <vector>

namespace selvane {

// A value as the node list shows it (the column's conversion of the
// reading's value format), or "-" when the cycle has none.
std::string trend_value_text(double value, const char* value_fmt, int column);

// The picture's title: "Logger Trend  07.12.2026 21:04:00 - 22:04:00  data.csv"
// (file: the name of the logged file, without its folder; left out when empty).
std::string trend_picture_title(const TrendTimeRange& range, const std::string& file);

// The logged cycles of the stretch (not the stops), every value as logged,
// as CSV lines without line ends in the log's manner (Windows-1252): a
// header with TREND_CSV_TIME and every series' label and unit ("[0101] oC [°C]"),
// then one line per cycle with its time stamp and the values; a missing
// value is an empty field. With ';' as separator the values get decimal
// commas, as in the log.
std::vector<std::string> trend_csv(const TrendHistory& history, const std::vector<size_t>& series,
                                   const TrendTimeRange& range, char sep);

// The first field of the values' header, by which a later save knows the
// file for one of its own.
constexpr const char* TREND_CSV_TIME = "Time (Selvane trend)";
// The text a trend picture carries as its "Software", for the same purpose.
constexpr const char* TREND_PNG_SOFTWARE = "Selvane trend";

enum class TrendFile { Picture, Values };

// Puts content (PNG bytes, or the CSV text) into path: written beside it
// and renamed over it, and only where nothing is, an empty file or a trend
// file of the same kind saved before. Anything else is reported ("File '%s'
// is not a trend picture of Selvane: it is left as it is") and keeps every
// byte; a failure is reported as "Can't write '%s'". path in UTF-8.
bool write_trend_file(const std::string& path, TrendFile kind, std::string_view content);

// The lines as the CSV file holds them, each ending in CR LF.
std::string trend_csv_text(const std::vector<std::string>& lines);

} // namespace selvane
