#pragma once

#include "engine/node_table.h"

#include <cstddef>
#include <string>
#include <vector>

namespace selvane {

// A stretch of a line, in characters.
struct TextSpan {
    size_t begin;
    size_t length;
};

// A node list line with its error marks, which the window shows in red.
struct NodeListLine {
    std::string text; // Windows-1252
    std::vector<TextSpan> errors;
};

// The node list line of a node: address, type, user data when read, and the
// values of its last reading with their units. A value the sensor could not
// measure shows as "Error"; a node that did not answer its last read keeps
// its last values and gets "Error: no answer since" their time.
NodeListLine node_list_entry(const NodeRecord& n);
std::string node_list_line(const NodeRecord& n);

} // namespace selvane
