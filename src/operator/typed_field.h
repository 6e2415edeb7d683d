#pragma once

// A dialog field's typed text taken as the number it must be, or refused
// with a report that names the field and the text; the dialog then stays
// open with everything typed, and nothing is taken.

#include "operator/typed_number.h"

#include <optional>
#include <string_view>

namespace selvane {

// "Not a number:\n<field>: '<text>'"
void report_not_a_number(std::string_view field, std::string_view text);
// "Value out of Range:\n<field>: '<text>' (<range>)"
void report_out_of_range(std::string_view field, std::string_view text, std::string_view range);

// A whole decimal integer within lo..hi. A number outside the range is
// reported with range_message, the dialog's own text, or when that is null
// with report_out_of_range naming lo..hi.
std::optional<long> int_field(std::string_view field, std::string_view text, long lo, long hi,
                              const char* range_message);
// A real held in single precision; a decimal comma reads as the point.
std::optional<float> float_field(std::string_view field, std::string_view text);
// A real in double precision; a decimal comma reads as the point unless it
// separates two numbers.
std::optional<double> real_field(std::string_view field, std::string_view text,
                                 DecimalComma comma = DecimalComma::Point);

} // namespace selvane
