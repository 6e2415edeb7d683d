#pragma once

// Readings in InfluxDB's line protocol, one line per node and cycle, as
// Telegraf's execd input and InfluxDB's /write endpoint take them:
//
//   selvane,bus=line1,adr=0788,type=1024,type_name=HYDRIX_NODE\ SHT
//     temperature_celsius=22.8631,relative_humidity_ratio=0.5122 1767272700000000000
//
// (on one line). Fields are named by quantity and base unit, as the
// metrics are; a quantity that comes again in the same reading gets its
// value's index appended (wind_speed_meters_per_second_2). A missing value
// is left out, and a reading without any value gives no line. The time is
// the reading's, in nanoseconds since 1970 (UTC).

#include "engine/node_reading.h"
#include "engine/node_table.h"

#include <string>
#include <string_view>

namespace selvane {

// Escapes what a tag key, tag value or field key may not hold as it is:
// commas, equals signs and spaces.
std::string influx_escape(std::string_view text);

// The line of node n's reading r, with its line end; empty when it has no value.
std::string influx_line(const std::string& bus, const NodeRecord& n, const NodeReading& r);

} // namespace selvane
