#pragma once

// Numbers the operator types are read exactly: blanks may stand around the
// number, and nothing else. A text that is anything more or less than one
// number is not a number, and a number the type cannot hold is out of
// range; neither is ever read as part of itself, wrapped or saturated.
// (Files written by hand, the serial-number file and config.ini, are read
// leniently elsewhere.)

#include <string_view>

namespace selvane {

enum class TypedStatus {
    Number,     // wholly one number
    NotANumber, // empty, or more or less than one number
    OutOfRange, // a number that the type cannot hold
};

template <typename T> struct Typed {
    TypedStatus status = TypedStatus::NotANumber;
    T value{}; // the number when status is Number; out of range: the nearest end, by sign
    bool ok() const { return status == TypedStatus::Number; }
};

// Whether a decimal comma stands for the decimal point: in fields that
// hold one number, not where the comma separates two.
enum class DecimalComma { Point, Separator };

// A decimal integer: an optional sign, then digits.
Typed<long> typed_int(std::string_view text);
// A hexadecimal integer: an optional sign, an optional 0x, then hexadecimal digits.
Typed<long> typed_hex(std::string_view text);
// A finite real: an optional sign, digits with at most one decimal point
// (or comma), and an optional exponent. Beyond a double, or so small that
// it would read as 0, it is out of range.
Typed<double> typed_real(std::string_view text, DecimalComma comma = DecimalComma::Point);
// The same held in single precision.
Typed<float> typed_float(std::string_view text, DecimalComma comma = DecimalComma::Point);

// Whether the text, after leading blanks, begins like a number: a digit,
// a sign, a decimal point or comma. A calculator's set point that does not
// leaves the calculator out.
bool begins_like_number(std::string_view text);

// The text without the blanks around it.
std::string_view trim_blanks(std::string_view text);

} // namespace selvane
