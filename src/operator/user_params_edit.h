#pragma once

// What the user parameter dialog decides when the operator presses
// "Transfer...": range check, change marks, and the copy stored back.

#include "engine/node_table.h"

#include <string>
#include <string_view>

namespace selvane {

enum class EditOutcome {
    StayOpen,  // a value was refused and reported; the dialog stays open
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

} // namespace selvane
