#pragma once

// A node as scripts and other systems read it: the same fields in the
// command-line tool's JSON output, in published readings and in the backup.

#include "engine/node_reading.h"
#include "engine/node_table.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace selvane {

// "%04X", as the node list shows addresses.
std::string adr_hex(long adr);

// The number of values a reading has: its type's count, 0 before the first.
int reading_value_count(const Reading& r);

// Value i of a reading as other systems get it, the shortest decimal that
// reads back as the measured float (9.6314f gives 9.6314); nothing for a
// value the sensor could not measure, one that is not a finite number, and
// every value of a stale reading.
std::optional<double> measured_value(const NodeReading& r, int i);

// A reading's keys: values (null for a value the sensor could not measure,
// one that is not a finite number, and every value of a stale reading),
// unit (the node list's unit text), units (quantity and symbol per value),
// errors (value index, name and cause of every value that is null for an
// error) and stale (null, or the last values and their time when the node
// did not answer since).
nlohmann::ordered_json reading_json(const NodeReading& r);

// adr (hex string), type (null while unknown), type_name (null unless the
// catalogue knows the type), pos and descr (UTF-8; null until read), then
// the keys of the node's last reading.
nlohmann::ordered_json node_json(const NodeRecord& n);

} // namespace selvane
