#include "operator/calibration/level_linearisation.h"

#include "diag/report.h"
#include "operator/calibration/coeff_fields.h"
#include "operator/lenient_number.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace selvane {

namespace {

struct LinFieldInfo {
    const char* name;
    const char* key;
    const char* initial;
};

const LinFieldInfo& info(LinField field) {
    static const LinFieldInfo table[LIN_FIELD_COUNT] = {
        {"MwADP0", "p1-ad", "MesswertP0"},    {"MwADP1", "p2-ad", "MesswertP1"},
        {"Druck0", "p1-water", "DruckBar0"},  {"Druck1", "p2-water", "DruckBar1"},
        {"Luft0", "p1-air", "LuftDruckBar0"}, {"Luft1", "p2-air", "LuftDruckBar1"},
        {"MwADT0", "t1-ad", "MesswertP0"},    {"MwADT1", "t2-ad", "MesswertP0"},
        {"Temp0", "t1", "TempCelsius0"},      {"Temp1", "t2", "TempCelsius1"},
    };
    return table[static_cast<int>(field)];
}

struct Pair {
    double a, b;
};

// "a,b" split at the first comma; without one, b is 0.
Pair pair_of(const std::string& text) {
    size_t comma = text.find(',');
    if (comma == std::string::npos) return {lenient_real(text), 0.0};
    return {lenient_real(text.substr(0, comma)), lenient_real(text.substr(comma + 1))};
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

double LevelLinearisation::lenient(const std::string& text) {
    return lenient_real(text);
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

bool LevelLinearisation::calculate() {
    result.lin_flags = 0;
    return pressure_line() && temperature_line();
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

bool LevelLinearisation::pressure_line() {
    const Pair p0 = pair_of(text(LinField::MwADP0)), p1 = pair_of(text(LinField::MwADP1));
    const double P0 = number(LinField::Druck0) + number(LinField::Luft0);
    const double P1 = number(LinField::Druck1) + number(LinField::Luft1);
    // The second point's first count is only checked against ten thousand.
    if (!(p0.a > 100000 && p1.a > 10000 && p0.b > 100000 && p1.b > 100000)) return true;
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
    result.PX1 = static_cast<float>(px1);
    result.PX0 = static_cast<float>(px0);
    result.lin_flags |= LIN_PRESSURE;
    return true;
}

bool LevelLinearisation::temperature_line() {
    const double t0 = number(LinField::MwADT0), t1 = number(LinField::MwADT1);
    const double T0 = number(LinField::Temp0), T1 = number(LinField::Temp1);
    if (!(std::fabs(t0) > 0.1 && std::fabs(t1) > 0.1)) return true;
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
    result.TX1 = static_cast<float>(tx1);
    result.TX0 = static_cast<float>(tx0);
    result.lin_flags |= LIN_TEMPERATURE;
    return true;
}

} // namespace selvane
