#pragma once

// What the user parameter dialog decides when the operator presses
// "Transfer...": range check, change marks, and the copy stored back.

#include "engine/node_table.h"

#include <optional>
#include <string>
#include <string_view>

namespace selvane {

enum class EditOutcome {
    StayOpen,  // a typed value was refused and reported; the dialog stays open
    Conflict,  // refused (reported) for what is on the bus; the dialog stays open too
    Unchanged, // nothing to transfer
    Stored,    // the copy went back into the table; the write job follows
};

// Applies a typed position and description (Windows-1252, cut to 16
// characters) to copy, a copy of the selected record, and stores the copy
// back over the selected record when anything changed.
// The dialog's caption for node n: the present caption up to its first
// blank, then " - Adr.: [%04X}, Type: %d".
std::string user_params_caption(std::string_view caption, const NodeRecord& n);

EditOutcome user_params_transfer(NodeRecord& copy, long pos, std::string_view descr);

// The typed position, a whole number in -32768..32767; nothing (reported)
// otherwise.
std::optional<long> typed_position(std::string_view text);
// The typed description (UTF-8) as the node keeps it, in Windows-1252;
// nothing (reported, naming the characters) when it holds a character
// Windows-1252 has none for, or is longer than a node keeps.
std::optional<std::string> typed_description(std::string_view utf8);

} // namespace selvane
