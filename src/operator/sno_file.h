#pragma once

// The serial-number file: one line per confirmed address change, appended at
// its end, "%04X;dd.mm.yyyy hh:mm:ss;TYPE" with CR LF. "Auto SNO" proposes
// the address after the one in the last line.

#include <istream>
#include <string>
#include <string_view>

namespace selvane {

// Characters of a line that are looked at; the address stands at its start.
constexpr size_t SNO_LINE_READ = 189;

// The number at the start of the last line of in (hexadecimal, read
// leniently, so it stops at the ";"); 0 when in holds no line. Reads in to
// its end and nothing else: no reports, no state.
long sno_last_address(std::istream& in);

// The line logged for a change to adr: "%04X;%s;%s" and CR LF.
std::string sno_line(int adr, std::string_view when, std::string_view type_text);

enum class SnoWrite { Ok, OpenFailed, WriteFailed };

// Appends line to the file, on a line of its own even when the file's last
// line has no line end. A write that fails after the open leaves the file as
// it was, as far as the file system allows.
SnoWrite sno_append(const std::string& file, std::string_view line);

} // namespace selvane
