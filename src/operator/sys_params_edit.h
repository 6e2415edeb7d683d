#pragma once

// What the address and type dialog decides before a change is written: the
// range checks, the reserved address, and that neither the new address nor
// the temporary address the change passes through is used by another node.

#include "operator/user_params_edit.h"

#include <string>

namespace selvane {

// The address range message, for the decimal field as for the hexadecimal one.
constexpr const char* ADR_RANGE_MESSAGE = "Value out of Range:\nAdr.: 0001..FFFE(FFFF) (hex)";

// Prepares a copy of the selected record for editing: remembers the present
// address and type.
void sys_params_begin(NodeRecord& copy);

// The range checks of a new address (the reserved FFFF first) and of a
// new type; false when refused (reported).
bool sys_params_address_ok(long new_adr);
bool sys_params_type_ok(long new_typ);

// Checks a new address and type and, when both pass, takes them into copy;
// changed tells whether they differ from the node's present ones. StayOpen
// after a refused value, with copy untouched; Unchanged when nothing
// changed; Conflict when another node answers at the new or the temporary
// address (reported); Stored means: ask the operator, then sys_params_store.
EditOutcome sys_params_check(NodeRecord& copy, bool& changed, long new_adr, long new_typ);

// The confirmation question for a checked change.
std::string sys_params_question(const NodeRecord& copy);

// Stores the confirmed copy over the selected record.
void sys_params_store(const NodeRecord& copy);

} // namespace selvane
