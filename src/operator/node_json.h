#pragma once

// A node as scripts and other systems read it: the same fields in the
// command-line tool's JSON output and in published readings.

#include "engine/node_table.h"

#include <nlohmann/json.hpp>

#include <string>

namespace selvane {

// "%04X", as the node list shows addresses.
std::string adr_hex(long adr);

// adr (hex string), type (null while unknown), type_name (null unless the
// catalogue knows the type), pos and descr (UTF-8; null until read), values
// (null where the conversion gave no finite number) and unit.
nlohmann::ordered_json node_json(const NodeRecord& n);

} // namespace selvane
