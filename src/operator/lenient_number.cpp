#include "operator/lenient_number.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>

namespace selvane {

// strtol reads exactly this way; a number too large for a long comes out as
// the largest long, which every range check refuses.
long lenient_int(std::string_view text) {
    return std::strtol(std::string(text).c_str(), nullptr, 10);
}

long lenient_hex(std::string_view text) {
    return std::strtol(std::string(text).c_str(), nullptr, 16);
}

namespace {

size_t skip_digits(std::string_view t, size_t i) {
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    return i;
}

} // namespace

// Only digits, a decimal point and an exponent: no "inf" or "nan", and the
// point is a point whatever the locale says.
double lenient_real(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t end = skip_digits(text, i);
    size_t count = end - i;
    if (end < text.size() && text[end] == '.') {
        size_t frac = skip_digits(text, end + 1);
        count += frac - end - 1;
        end = frac;
    }
    if (count == 0) return 0.0;
    i = end;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        size_t digits_end = skip_digits(text, e);
        if (digits_end > e) i = digits_end;
    }
    std::string number(text.substr(start, i - start));
    if (!number.empty() && number[0] == '+') number.erase(0, 1);
    double value = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

} // namespace selvane
