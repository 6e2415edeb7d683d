#include "operator/typed_field.h"

#include "diag/report.h"

#include <string>

namespace selvane {

namespace {

// Texts go into a printf format as arguments, never as the format.
std::string str(std::string_view text) {
    return std::string(text);
}

// The number, or nothing after the report of why not; range names what
// the type holds.
template <typename T>
std::optional<T> reported(const Typed<T>& n, std::string_view field, std::string_view text,
                          std::string_view range) {
    if (n.ok()) return n.value;
    if (n.status == TypedStatus::NotANumber)
        report_not_a_number(field, text);
    else
        report_out_of_range(field, text, range);
    return std::nullopt;
}

} // namespace

void report_not_a_number(std::string_view field, std::string_view text) {
    err_report(ERR_ERROR, "Not a number:\n%s: '%s'", str(field).c_str(), str(text).c_str());
}

void report_out_of_range(std::string_view field, std::string_view text, std::string_view range) {
    err_report(ERR_ERROR, "Value out of Range:\n%s: '%s' (%s)", str(field).c_str(),
               str(text).c_str(), str(range).c_str());
}

std::optional<long> int_field(std::string_view field, std::string_view text, long lo, long hi,
                              const char* range_message) {
    const Typed<long> n = typed_int(text);
    if (n.status == TypedStatus::NotANumber) {
        report_not_a_number(field, text);
        return std::nullopt;
    }
    if (n.ok() && n.value >= lo && n.value <= hi) return n.value;
    if (range_message)
        err_report(ERR_ERROR, "%s", range_message);
    else
        report_out_of_range(field, text, std::to_string(lo) + ".." + std::to_string(hi));
    return std::nullopt;
}

std::optional<float> float_field(std::string_view field, std::string_view text) {
    return reported(typed_float(text), field, text, "single precision");
}

std::optional<double> real_field(std::string_view field, std::string_view text,
                                 DecimalComma comma) {
    return reported(typed_real(text, comma), field, text, "double precision");
}

} // namespace selvane
