#pragma once

// A node as scripts and other systems read it: the same fields in the
// command-line tool's JSON output, in published readings and in the backup.

#include "engine/node_reading.h"
#include "engine/node_table.h"

#include <nlohmann/json.hpp>

#include <string>

namespace selvane {

// "%04X", as the node list shows addresses.
std::string adr_hex(long adr);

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
