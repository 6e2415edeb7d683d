#pragma once

// What the address and type dialog decides before a change is written: the
// range checks, the reserved address, and that neither the new address nor
// the temporary address the change passes through is used by another node.

#include "operator/user_params_edit.h"

#include <string>

namespace selvane {

// Prepares a copy of the selected record for editing: remembers the present
// address and type.
void sys_params_begin(NodeRecord& copy);

// Checks a typed address and type and takes them into copy. StayOpen after a
// refused value; Unchanged when nothing changed or a conflict was reported
// (both close the dialog without a transfer); Stored means: ask the operator,
// then sys_params_store.
EditOutcome sys_params_check(NodeRecord& copy, bool& changed, long new_adr, long new_typ);

// The confirmation question for a checked change.
std::string sys_params_question(const NodeRecord& copy);

// Stores the confirmed copy over the selected record.
void sys_params_store(const NodeRecord& copy);

} // namespace selvane
