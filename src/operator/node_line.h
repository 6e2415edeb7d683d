#pragma once

#include "engine/node_table.h"

#include <string>

namespace selvane {

// The node list line of a node, in Windows-1252: address, type, user data
// when read, and the values of the last measurement with their units.
std::string node_list_line(const NodeRecord& n);

} // namespace selvane
