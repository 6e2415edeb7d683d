#pragma once

// What the engine-level commands share: their outcome lines and how a node
// argument selects a node of the table.

#include "app/cli/cli_commands.h"
#include "diag/text_format.h"

#include <cstdint>
#include <optional>
#include <string>

namespace selvane::cli {

// The job's result as the command's line; ok only for a finished job.
Outcome job_outcome(int result);
Outcome refused(const std::string& why);
// A typed value the dialog refused (reported): the command fails as a
// usage error, with nothing written.
Outcome refused_input();

// The outcome with the command's data for the json format: "node" (the
// selected node), "nodes" (every node of the table), "coeff" (the selected
// node's coefficient bytes of its type, as hex, once read).
Outcome with_node(Outcome outcome);
Outcome with_nodes(Outcome outcome);
Outcome with_coeff(Outcome outcome);

// The table index of the node at adr, or -1 when the table has none.
int node_index(long adr);
// Selects the node at adr as a click in the node list does; false when the
// table has none.
bool select_node(long adr);
std::string not_in_table(long adr);

// Selects the node at the command's address and reads its type when
// unknown, as the node list does before the edit buttons can be used.
// Nothing when the node is ready, else the command's outcome.
std::optional<Outcome> prepare_edit(const CommandCall& c);
// After a failed transfer the node's user data and coefficients are read
// again before their next use.
void forget_node_data();

} // namespace selvane::cli
