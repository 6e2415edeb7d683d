#include "operator/typed_number.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace selvane {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Takes an optional sign off the front of text; true for a minus.
bool take_sign(std::string_view& text) {
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
    const bool minus = text[0] == '-';
    text.remove_prefix(1);
    return minus;
}

template <typename Pred> bool all_of(std::string_view text, Pred pred) {
    for (char c : text)
        if (!pred(c)) return false;
    return true;
}

Typed<long> typed_integer(std::string_view text, int base) {
    text = trim_blanks(text);
    const bool minus = take_sign(text);
    if (base == 16 && text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty() || !all_of(text, base == 16 ? is_hex_digit : is_digit)) return {};
    // The digits go through as unsigned, so that the sign cannot overflow.
    unsigned long magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    const unsigned long limit = minus ? 0UL - static_cast<unsigned long>(LONG_MIN) : LONG_MAX;
    if (ec == std::errc::result_out_of_range || magnitude > limit)
        return {TypedStatus::OutOfRange, minus ? LONG_MIN : LONG_MAX};
    const long value = minus ? static_cast<long>(0UL - magnitude) : static_cast<long>(magnitude);
    return {TypedStatus::Number, value};
}

} // namespace

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

Typed<long> typed_int(std::string_view text) {
    return typed_integer(text, 10);
}

Typed<long> typed_hex(std::string_view text) {
    return typed_integer(text, 16);
}

Typed<double> typed_real(std::string_view text, DecimalComma comma) {
    text = trim_blanks(text);
    const bool minus = take_sign(text);
    // The number as the conversion takes it: a point for the decimal sign.
    std::string number;
    size_t i = 0, digits = 0;
    bool nonzero = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (is_digit(c)) {
            number += c;
            ++digits;
            nonzero = nonzero || c != '0';
        } else if (!point && (c == '.' || (c == ',' && comma == DecimalComma::Point))) {
            number += '.';
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return {};
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::string_view exponent = text.substr(i + 1);
        negative_exponent = !exponent.empty() && exponent[0] == '-';
        take_sign(exponent);
        if (exponent.empty() || !all_of(exponent, is_digit)) return {};
        number += negative_exponent ? "e-" : "e";
        number += exponent;
        i = text.size();
    }
    if (i != text.size()) return {};
    double value = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    const bool overflow =
        ec == std::errc::result_out_of_range ? !negative_exponent : std::isinf(value);
    const bool underflow = !overflow && nonzero && (ec != std::errc() || value == 0.0);
    if (overflow) return {TypedStatus::OutOfRange, minus ? -HUGE_VAL : HUGE_VAL};
    if (underflow) return {TypedStatus::OutOfRange, minus ? -0.0 : 0.0};
    return {TypedStatus::Number, minus ? -value : value};
}

Typed<float> typed_float(std::string_view text, DecimalComma comma) {
    const Typed<double> real = typed_real(text, comma);
    const float value = static_cast<float>(real.value);
    if (!real.ok()) return {real.status, value};
    if (std::isinf(value) || (value == 0.0f && real.value != 0.0))
        return {TypedStatus::OutOfRange, value};
    return {TypedStatus::Number, value};
}

bool begins_like_number(std::string_view text) {
    text = trim_blanks(text);
    if (text.empty()) return false;
    const char c = text[0];
    return is_digit(c) || c == '+' || c == '-' || c == '.' || c == ',';
}

} // namespace selvane
