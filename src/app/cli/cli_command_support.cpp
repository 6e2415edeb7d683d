#include "app/cli/cli_command_support.h"

#include "engine/engine.h"
#include "engine/job_runner.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"
#include "operator/node_json.h"

#include <cstdio>

namespace selvane::cli {

Outcome job_outcome(int result) {
    return {std::to_string(result), result == BK_RC_OK, result};
}

Outcome refused(const std::string& why) {
    return {why, false};
}

Outcome refused_input() {
    Outcome o = refused("refused");
    o.usage = true;
    return o;
}

Outcome with_node(Outcome outcome) {
    const int i = bk_bustarn.sel_index;
    if (i >= 0 && i < bk_bustarn.anz_knoten) outcome.fields["node"] = node_json(bk_selected());
    return outcome;
}

Outcome with_nodes(Outcome outcome) {
    nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
    for (int i = 0; i < bk_bustarn.anz_knoten; ++i)
        nodes.push_back(node_json(bk_bustarn.knoten[i]));
    outcome.fields["nodes"] = nodes;
    return outcome;
}

Outcome with_coeff(Outcome outcome) {
    outcome = with_node(outcome);
    if (!outcome.fields.contains("node")) return outcome;
    const NodeRecord& n = bk_selected();
    const bool read =
        n.coeff_rd_flag > 0 && n.coeff_rd_flag == sensor_types[n.typ_index].coeff_count;
    outcome.fields["coeff"] =
        read ? nlohmann::ordered_json(hex_bytes(n.coeff, n.coeff_rd_flag)) : nullptr;
    return outcome;
}

int node_index(long adr) {
    for (int i = 0; i < bk_bustarn.anz_knoten; ++i)
        if (bk_bustarn.knoten[i].adr == adr) return i;
    return -1;
}

bool select_node(long adr) {
    const int i = node_index(adr);
    if (i < 0) return false;
    bk_bustarn.sel_index = i;
    return true;
}

std::string not_in_table(long adr) {
    char text[64];
    std::snprintf(text, sizeof text, "no node %04lX in the table (scan first)", adr);
    return text;
}

std::optional<Outcome> prepare_edit(const CommandCall& c) {
    if (!select_node(c.args[0])) return refused(not_in_table(c.args[0]));
    if (bk_selected().typ != -1) return std::nullopt;
    int r = c.jobs.run_job(BK_CMD_READ_TYPE, bk_bustarn.sel_index);
    if (r != BK_RC_OK) return job_outcome(r);
    return std::nullopt;
}

void forget_node_data() {
    bk_selected().user_rd_flag = 0;
    bk_selected().coeff_rd_flag = 0;
}

} // namespace selvane::cli
