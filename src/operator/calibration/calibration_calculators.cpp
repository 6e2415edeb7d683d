#include "operator/calibration/calibration_calculators.h"

#include "diag/report.h"
#include "engine/conversion/coeff_codec.h"
#include "engine/conversion/raw_decode.h"
#include "engine/sensor_types.h"
#include "operator/calibration/coeff_field_labels.h"
#include "operator/typed_field.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <type_traits>

namespace selvane {

namespace {

// The count-to-temperature curve of the old temperature nodes, as the
// conversion uses it: T = A + B*c + C*c^2.
constexpr double CURVE_A = -245.8609;
constexpr double CURVE_B = 0.007198059;
constexpr double CURVE_C = 9.306444e-09;

// An offset count stands for "none" when it reads -1 (erased).
constexpr int OFFSET_ERASED = -1;

// The set point typed into field, in value; none when the text does not
// begin like a number. False when it begins like one but is not wholly one
// (reported).
template <typename T>
bool read_set_point(const CoeffEditor& editor, CoeffField field, std::optional<T>& value) {
    const std::string& text = editor.text(field);
    value.reset();
    if (!begins_like_number(text)) return true;
    if constexpr (std::is_same_v<T, float>)
        value = float_field(coeff_field_label(field), text);
    else
        value = real_field(coeff_field_label(field), text);
    return value.has_value();
}

std::string count_text(long v) {
    return std::to_string(v);
}

std::string g_text(float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g", double{v});
    return buf;
}

// Whether a float offset counts as stored: neither 0.0 nor erased.
bool offset_stored(float o) {
    return o != 0.0f && o < 1.0e29f;
}

// A proposed count from a target count, the reading's count and the offset
// already in that reading; nothing (reported) when the field cannot hold it,
// as for a target the curve cannot reach.
std::optional<std::string> offset_proposal(CoeffField field, double target, unsigned reading,
                                           int stored) {
    double raw = stored == OFFSET_ERASED ? reading : static_cast<double>(reading) - stored;
    double proposal = target - raw;
    if (!coeff_value_fits(field, proposal)) {
        report_calculated_out_of_range(field, proposal);
        return std::nullopt;
    }
    return count_text(round_count(proposal));
}

// A float proposal the field can hold, "%g" of it narrowed to single
// precision; nothing (reported) otherwise.
std::optional<std::string> float_proposal(CoeffField field, double proposal) {
    if (!coeff_value_fits(field, proposal)) {
        report_calculated_out_of_range(field, proposal);
        return std::nullopt;
    }
    return g_text(static_cast<float>(proposal));
}

} // namespace

double veltor_count(double celsius) {
    const double h = CURVE_B / (2 * CURVE_C);
    return -h + std::sqrt(h * h - (CURVE_A - celsius) / CURVE_C);
}

double int_count(double celsius) {
    long double m = (celsius + 273.0) * 1.32 * 65535.0 * 2.0;
    return static_cast<double>(m * (1.0L / 1200));
}

long round_count(double value) {
    // Far beyond any offset count; Transfer refuses these anyway.
    constexpr double LIMIT = 1.0e9;
    value = std::fmax(-LIMIT, std::fmin(LIMIT, value));
    return static_cast<long>(value > 0 ? value + 0.5 : value - 0.5);
}

CalcResult calc_veltor(CoeffEditor& editor, const NodeRecord& measured) {
    const unsigned r1 = get_u16_le(measured.raw), r2 = get_u16_le(measured.raw + 2);
    if (r1 == 0 && r2 == 0) {
        err_report(ERR_ERROR, "No Values, click measure first!");
        return CalcResult::NotMeasured;
    }
    std::optional<double> pt, in;
    if (!read_set_point(editor, CoeffField::VeltorSoll, pt)) return CalcResult::Refused;
    // The INT set point is hidden, and not read, on a node without it.
    if (measured.typ == 0x0101 && !read_set_point(editor, CoeffField::INTSoll, in))
        return CalcResult::Refused;
    const int o1 = get_offset_count(measured.coeff), o2 = get_offset_count(measured.coeff + 2);
    // Both proposals are made before either field changes.
    std::optional<std::string> veltor = count_text(o1), in_text = count_text(o2);
    if (pt) veltor = offset_proposal(CoeffField::VeltorOffset, veltor_count(*pt), r1, o1);
    if (!veltor) return CalcResult::OutOfRange;
    if (in) in_text = offset_proposal(CoeffField::INTOffset, int_count(*in), r2, o2);
    if (!in_text) return CalcResult::OutOfRange;
    editor.text(CoeffField::VeltorOffset) = *veltor;
    editor.text(CoeffField::INTOffset) = *in_text;
    return CalcResult::Done;
}

CalcResult calc_pt100(CoeffEditor& editor, const NodeRecord& measured) {
    std::optional<float> t;
    if (!read_set_point(editor, CoeffField::PTSoll, t)) return CalcResult::Refused;
    if (!t) return CalcResult::Done;
    const float o = get_float_be(measured.coeff + pt100_base(measured.typ) + 1);
    const double v = measured.reading.value[0];
    // The multiplier is left out: it is 1 on a node calibrated this way.
    const auto proposal =
        float_proposal(CoeffField::PTOff, offset_stored(o) ? v - (*t - o) : v - *t);
    if (!proposal) return CalcResult::OutOfRange;
    editor.text(CoeffField::PTOff) = *proposal;
    return CalcResult::Done;
}

CalcResult calc_cell(CoeffEditor& editor, const NodeRecord& measured) {
    constexpr int KIND_WITH_OFFSET = 18;
    std::optional<float> t;
    if (!read_set_point(editor, CoeffField::LDsoll, t)) return CalcResult::Refused;
    if (!t) return CalcResult::Done;
    const bool kind18 = get_u16_be(measured.coeff + 8) == KIND_WITH_OFFSET;
    const float o = get_float_be(measured.coeff + (kind18 ? 10 : 0));
    const double v = measured.reading.value[0];
    if (kind18) {
        // The conversion subtracts the offset from the pressure, so the
        // reading without it is v + o; the new offset brings that to t.
        const auto proposal =
            float_proposal(CoeffField::LDOffset, offset_stored(o) ? o + v - *t : v - *t);
        if (!proposal) return CalcResult::OutOfRange;
        editor.text(CoeffField::LDOffset) = *proposal;
        return CalcResult::Done;
    }
    const auto proposal =
        float_proposal(CoeffField::LDZero, offset_stored(o) ? o + *t - v : *t - v);
    if (!proposal) return CalcResult::OutOfRange;
    editor.text(CoeffField::LDZero) = *proposal;
    editor.text(CoeffField::LDOffset) = g_text(0.0f);
    return CalcResult::Done;
}

CalcResult calc_for_type(CoeffEditor& editor, const NodeRecord& measured) {
    switch (sensor_type(measured.typ).calculator) {
    case Calculator::Veltor: return calc_veltor(editor, measured);
    case Calculator::PT100: return calc_pt100(editor, measured);
    case Calculator::Cell: return calc_cell(editor, measured);
    case Calculator::None: break;
    }
    return CalcResult::Refused;
}

} // namespace selvane
