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

enum class CsvWrite { Append, Replace };

// Appends text and a CR LF to the file (or replaces its content with them);
// reports "Can't open '%s'" and returns false when that fails, also when the
// data did not reach the disk (a full disk shows only when the file closes).
bool csv_write_line(const std::string& path, const std::string& text,
                    CsvWrite how = CsvWrite::Append);
inline bool csv_append_line(const std::string& path, const std::string& text) {
    return csv_write_line(path, text, CsvWrite::Append);
}

// Whether the file begins with a complete line. A file that does not (missing,
// empty, or cut short while its header was written, as on a full disk) is new
// and gets a header before its first data line. A device counts as not new.
bool csv_has_header(const std::string& path);

} // namespace selvane
