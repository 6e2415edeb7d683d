#pragma once

#include "engine/node_table.h"

#include <string>

namespace selvane {

// The JSON payload a node's last reading is published with: time (ISO 8601
// with offset), adr, type_name, pos, descr, values and unit.
std::string reading_payload(const NodeRecord& n, const std::string& time);

} // namespace selvane
