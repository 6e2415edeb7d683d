#pragma once

// Node records and readings made by hand, with the units a test needs, for
// the consumers of readings (metrics, Modbus registers, InfluxDB lines).

#include "engine/node_reading.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace selvane::test {

using Q = Quantity;

inline const ReadingForms TEMP_HUMID = {
    2,        "oC,rH",        "%.04f,%.02f",
    ":oC,rH", ",%.04f,%.02f", {{"oC", Q::Temperature, "\u00b0C"}, {"rH", Q::Humidity, "%"}}};
inline const ReadingForms BARO = {
    2,           "mBar, oC",    "%.3f, %.2f",
    ":mBar, oC", ",%.3f, %.2f", {{"mBar", Q::Pressure, "mbar"}, {"oC", Q::Temperature, "\u00b0C"}}};
inline const ReadingForms CELL = {
    2,          "Bar, oC",     "%.5f, %.2f",
    ":Bar, oC", ",%.5f, %.2f", {{"Bar", Q::Pressure, "bar"}, {"oC", Q::Temperature, "\u00b0C"}}};
inline const ReadingForms WIND = {4,
                                  "Dir,AvSpeed,MinSpeed,MaySpeed",
                                  "%.0f, %.0f, %.0f, %.0f",
                                  ":Dir,AvSpeed,MinSpeed,MaySpeed",
                                  ",%.0f, %.0f, %.0f, %.0f",
                                  {{"Dir", Q::WindDirection, "\u00b0"},
                                   {"AvSpeed", Q::WindSpeed, "m/s"},
                                   {"MinSpeed", Q::WindSpeed, "m/s"},
                                   {"MaySpeed", Q::WindSpeed, "m/s"}}};
inline const ReadingForms VOLTS = {
    2,        "mV,oC",      "%.2f,%.2f",
    ":mV,oC", ",%.2f,%.2f", {{"mV", Q::Voltage, "mV"}, {"oC", Q::Temperature, "\u00b0C"}}};

inline NodeRecord node(int adr, int typ, int pos = 1, const char* descr = "") {
    NodeRecord n{};
    n.adr = adr;
    n.typ = typ;
    n.typ_index = typ < 0 ? 0 : find_type_index(typ);
    n.user_rd_flag = 1;
    n.user_pos = pos;
    std::strncpy(n.user_descr, descr, BK_DESCR_LEN);
    return n;
}

// A reading of the node at table index; NaN in values marks a sensor error.
inline NodeReading reading(int index, const NodeRecord& n, const ReadingForms& forms,
                           std::vector<float> values, int64_t time_ms = 1767272700000,
                           bool stale = false) {
    NodeReading r{index, n.adr, n.typ, {}, time_ms, stale};
    r.reading.forms = &forms;
    r.reading.n_values = forms.n_values;
    for (size_t i = 0; i < values.size(); ++i) {
        r.reading.value[i] = std::isnan(values[i]) ? -99.0f : values[i];
        r.reading.error[i] = std::isnan(values[i]) ? ValueError::Sensor : ValueError::None;
    }
    return r;
}

} // namespace selvane::test
