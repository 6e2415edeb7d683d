#pragma once

#include "engine/node_reading.h"
#include "engine/node_table.h"

#include <string>

namespace selvane {

// The JSON payload a node's reading is published with: time (ISO 8601 with
// offset), bus (the bus id), adr, type_name, pos and descr of the node n, then the reading's
// values, unit, units, errors and stale.
std::string reading_payload(const NodeRecord& n, const NodeReading& r, const std::string& time);

} // namespace selvane
