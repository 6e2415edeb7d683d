#include "operator/calibration/level_linearisation.h"

#include "diag/report.h"
#include "operator/calibration/coeff_fields.h"
#include "operator/typed_field.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace selvane {

namespace {

struct LinFieldInfo {
    const char* name;
    const char* key;
    const char* initial;
    const char* label; // how a refusal names the field
};

const LinFieldInfo& info(LinField field) {
    static const LinFieldInfo table[LIN_FIELD_COUNT] = {
        {"MwADP0", "p1-ad", "MesswertP0", "Druck Punkt1: Messwert-Paar A/D"},
        {"MwADP1", "p2-ad", "MesswertP1", "Druck Punkt2: Messwert-Paar A/D"},
        {"Druck0", "p1-water", "DruckBar0", "Druck Punkt1: Wasserdruck (bar)"},
        {"Druck1", "p2-water", "DruckBar1", "Druck Punkt2: Wasserdruck (bar)"},
        {"Luft0", "p1-air", "LuftDruckBar0", "Druck Punkt1: Luftdruck (bar)"},
        {"Luft1", "p2-air", "LuftDruckBar1", "Druck Punkt2: Luftdruck (bar)"},
        {"MwADT0", "t1-ad", "MesswertP0", "Temperatur Punkt1: Messwert A/D"},
        {"MwADT1", "t2-ad", "MesswertP0", "Temperatur Punkt2: Messwert A/D"},
        {"Temp0", "t1", "TempCelsius0", "Temperatur Punkt1: Temperatur (°C)"},
        {"Temp1", "t2", "TempCelsius1", "Temperatur Punkt2: Temperatur (°C)"},
    };
    return table[static_cast<int>(field)];
}

} // namespace

const char* lin_field_name(LinField field) {
    return info(field).name;
}

const char* lin_field_key(LinField field) {
    return info(field).key;
}

LevelLinearisation::LevelLinearisation() {
    for (int i = 0; i < LIN_FIELD_COUNT; ++i) texts_[i] = info(static_cast<LinField>(i)).initial;
}

void LevelLinearisation::activate() {
    for (LinField f : {LinField::MwADP0, LinField::MwADP1, LinField::MwADT0, LinField::MwADT1})
        text(f).clear();
    result = {};
}

std::string LevelLinearisation::caption(int lin_adr) {
    char text[64];
    std::snprintf(text, sizeof text, "Linearisation 'Flumo V1.0' Adr.: [%04X]", lin_adr);
    return text;
}

bool LevelLinearisation::entered(LinField field) {
    const std::string_view t = trim_blanks(text(field));
    return !t.empty() && t != info(field).initial;
}

bool LevelLinearisation::read_number(LinField field, std::optional<double>& value) {
    value.reset();
    if (!entered(field)) return true;
    value = real_field(info(field).label, text(field));
    return value.has_value();
}

// "a,b" split at the first comma; without one, b is 0. The comma separates,
// so the two numbers take decimal points only.
bool LevelLinearisation::read_pair(LinField field, Pair& pair) {
    pair = {};
    if (!entered(field)) return true;
    const std::string& t = text(field);
    const size_t comma = t.find(',');
    const Typed<double> a = typed_real(t.substr(0, comma), DecimalComma::Separator);
    const Typed<double> b = comma == std::string::npos
                                ? Typed<double>{TypedStatus::Number, 0.0}
                                : typed_real(t.substr(comma + 1), DecimalComma::Separator);
    if (!a.ok() || !b.ok()) {
        report_not_a_number(info(field).label, t);
        return false;
    }
    pair = {a.value, b.value};
    return true;
}

bool LevelLinearisation::read_inputs(Inputs& in) {
    for (int i = 0; i < 2; ++i) {
        // Each kind of field comes twice, point 1 first.
        auto field = [i](LinField first) {
            return static_cast<LinField>(static_cast<int>(first) + i);
        };
        if (!read_pair(field(LinField::MwADP0), in.ad[i]) ||
            !read_number(field(LinField::Druck0), in.water[i]) ||
            !read_number(field(LinField::Luft0), in.air[i]) ||
            !read_number(field(LinField::MwADT0), in.t_ad[i]) ||
            !read_number(field(LinField::Temp0), in.t[i]))
            return false;
    }
    return true;
}

// A value the line needs that was not entered is refused as what its field holds.
bool LevelLinearisation::needed(LinField field, const std::optional<double>& value) {
    if (value) return true;
    report_not_a_number(info(field).label, text(field));
    return false;
}

bool LevelLinearisation::calculate() {
    result = {};
    Inputs in;
    LinResult lines;
    if (!read_inputs(in) || !pressure_line(in, lines) || !temperature_line(in, lines)) return false;
    result = lines;
    return true;
}

namespace {

// A line's two coefficients go into single-precision fields; huge inputs
// can give values those cannot hold.
bool line_fits(CoeffField f0, double x0, CoeffField f1, double x1) {
    for (auto [field, value] : {std::pair{f1, x1}, std::pair{f0, x0}}) {
        if (!coeff_value_fits(field, value)) {
            report_calculated_out_of_range(field, value);
            return false;
        }
    }
    return true;
}

} // namespace

bool LevelLinearisation::pressure_line(const Inputs& in, LinResult& lines) {
    const Pair p0 = in.ad[0], p1 = in.ad[1];
    // The second point's first count is only checked against ten thousand.
    if (!(p0.a > 100000 && p1.a > 10000 && p0.b > 100000 && p1.b > 100000)) return true;
    if (!needed(LinField::Druck0, in.water[0]) || !needed(LinField::Druck1, in.water[1]))
        return false;
    // Absolute pressure: water plus air; an air pressure left out adds 0.
    const double P0 = *in.water[0] + in.air[0].value_or(0.0);
    const double P1 = *in.water[1] + in.air[1].value_or(0.0);
    const double r0 = p0.a / p0.b, r1 = p1.a / p1.b, dP = P1 - P0;
    if (std::fabs(dP) < 0.2) {
        err_report(ERR_ERROR, "Druckdifferenz in Bar zu klein!");
        return false;
    }
    const double dr = r1 - r0;
    if (std::fabs(dr) < 0.1) {
        err_report(ERR_ERROR, "Druck Differenz Messwerte A/D zu klein!");
        return false;
    }
    const double px1 = dP / dr, px0 = r0 * px1 - P0;
    if (!line_fits(CoeffField::PX0, px0, CoeffField::PX1, px1)) return false;
    lines.PX1 = static_cast<float>(px1);
    lines.PX0 = static_cast<float>(px0);
    lines.lin_flags |= LIN_PRESSURE;
    return true;
}

bool LevelLinearisation::temperature_line(const Inputs& in, LinResult& lines) {
    const double t0 = in.t_ad[0].value_or(0.0), t1 = in.t_ad[1].value_or(0.0);
    if (!(std::fabs(t0) > 0.1 && std::fabs(t1) > 0.1)) return true;
    if (!needed(LinField::Temp0, in.t[0]) || !needed(LinField::Temp1, in.t[1])) return false;
    const double T0 = *in.t[0], T1 = *in.t[1];
    const double dT = T1 - T0;
    if (std::fabs(dT) < 1.0) {
        err_report(ERR_ERROR, "Temperaturdifferenz in °C zu klein!");
        return false;
    }
    const double dt = t1 - t0;
    if (std::fabs(dt) < 1000.0) {
        err_report(ERR_ERROR, "Temperatur Differenz Messwerte A/D zu klein!");
        return false;
    }
    const double tx1 = dT / dt, tx0 = t0 * tx1 - T0;
    if (!line_fits(CoeffField::TX0, tx0, CoeffField::TX1, tx1)) return false;
    lines.TX1 = static_cast<float>(tx1);
    lines.TX0 = static_cast<float>(tx0);
    lines.lin_flags |= LIN_TEMPERATURE;
    return true;
}

} // namespace selvane
