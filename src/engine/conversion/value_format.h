#pragma once

#include "engine/node_table.h"

#include <string>

namespace selvane {

// The node's first n_values values as its value format prints them; more
// than four values is an internal error that ends the program.
std::string format_values(const NodeRecord& n);

} // namespace selvane
