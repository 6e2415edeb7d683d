#include "app/publish/base_units.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace selvane {

namespace {

// How many base units one unit of the symbol is.
double factor(const ValueUnit& unit) {
    switch (unit.quantity) {
    case Quantity::Humidity: return 0.01;
    case Quantity::Pressure: return std::strcmp(unit.symbol, "mbar") == 0 ? 100.0 : 100000.0;
    case Quantity::Voltage:
    case Quantity::Current: return 0.001;
    default: return 1.0;
    }
}

} // namespace

const char* base_unit_name(Quantity quantity) {
    switch (quantity) {
    case Quantity::Count: return "counts";
    case Quantity::Temperature: return "temperature_celsius";
    case Quantity::Humidity: return "relative_humidity_ratio";
    case Quantity::Pressure: return "pressure_pascals";
    case Quantity::Weight: return "weight_kilograms";
    case Quantity::WindSpeed: return "wind_speed_meters_per_second";
    case Quantity::WindDirection: return "wind_direction_degrees";
    case Quantity::Voltage: return "voltage_volts";
    case Quantity::Current: return "current_amperes";
    }
    return "count";
}

double in_base_unit(const ValueUnit& unit, double value) {
    const double f = factor(unit);
    if (f == 1.0) return value;
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value * f);
    return std::strtod(text, nullptr);
}

} // namespace selvane
