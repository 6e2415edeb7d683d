#pragma once

// Numbers typed into dialog fields are read leniently: leading blanks are
// skipped, a sign is taken, then the longest run that forms a number; the
// rest is ignored, and a text that does not begin with a number gives 0.

#include <string_view>

namespace selvane {

long lenient_int(std::string_view text);
// Hexadecimal digits after an optional 0x prefix.
long lenient_hex(std::string_view text);
double lenient_real(std::string_view text);

} // namespace selvane
