#pragma once

// Readings in the base units that time-series systems expect: degrees
// Celsius, a humidity ratio of 0 to 1, pascals, kilograms, metres per
// second, degrees, volts and amperes, with names that say the unit
// ("temperature_celsius"), as the Prometheus metrics and the InfluxDB
// fields are named.

#include "engine/reading.h"

namespace selvane {

// "temperature_celsius", "relative_humidity_ratio", "pressure_pascals",
// "weight_kilograms", "wind_speed_meters_per_second",
// "wind_direction_degrees", "voltage_volts", "current_amperes", "counts"
// (not "count": a name ending in _count belongs to a summary or histogram).
const char* base_unit_name(Quantity quantity);

// A value given in unit's symbol, in the base unit of its quantity
// (45.3 % gives 0.453, 1.013 bar 101300 Pa), rounded to 15 significant
// digits so that the scaling adds no digits of its own.
double in_base_unit(const ValueUnit& unit, double value);

} // namespace selvane
