#pragma once

// The lines of the CSV data log. The conversion's CSV forms put a ',' ahead
// of every column name and value; with ';' as separator the fragments get
// decimal commas and ';' between the columns. The time stamp is kept as it is.

#include "engine/node_reading.h"
#include "operator/date_time.h"

#include <string>
#include <string_view>
#include <vector>

namespace selvane {

// Every '.' becomes ',' and every ',' becomes ';' when sep is ';'.
std::string csv_substitute(std::string_view fragment, char sep);

// The header: the time stamp, then ",[ADR]" and the CSV unit text of every
// node as its type and coefficients name the columns. No line end.
std::string csv_header_line(const date_time& stamp, char sep);

// A data line: the time stamp, then every node's values from the cycle's
// readings in their CSV format, as they were converted (a value the sensor
// could not measure keeps the number the conversion gives it). A node the
// cycle has no answer from gets empty columns, as many as its type has
// values; a node of a type without values gets the one empty column its
// address heads in the header. No line end.
std::string csv_data_line(const date_time& stamp, char sep,
                          const std::vector<NodeReading>& readings);

// Appends text and a CR LF to the file, on a line of its own; reports
// "Can't open '%s'" and returns false when that fails, also when the data did
// not reach the disk. A line that did not reach the file whole is cut back
// off, so a full disk leaves no half line for the next one to be glued to.
bool csv_append_line(const std::string& path, const std::string& text);

// Whether head, the first bytes of a file, starts with a header line: the
// time stamp, then the line end or the first node's "[ADR]" column after
// either separator.
bool csv_is_log_start(std::string_view head);

enum class CsvFile {
    New,     // missing or empty: it gets a header first
    Log,     // a log of ours, or a device: lines are appended
    Refused, // reported: a file with other content (left as it is) or one that cannot be read
};

// Whether the logger may write into path. The logger only appends, and only
// to its own files.
CsvFile csv_log_file(const std::string& path);

} // namespace selvane
