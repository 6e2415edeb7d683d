#pragma once

// Numbers in files written by hand are read leniently: leading blanks are
// skipped, a sign is taken, then the longest run of hexadecimal digits
// (after an optional 0x); the rest is ignored, and a text that does not
// begin with a number gives 0. What the operator types is read exactly
// instead (typed_number.h).

#include <string_view>

namespace selvane {

long lenient_hex(std::string_view text);

} // namespace selvane
