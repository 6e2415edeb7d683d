// Commands that run engine jobs on the worker, each as the main window or
// its dialogs would run it. Node arguments are bus addresses of nodes in the
// table, so a scan comes first in the same run.

#include "app/cli/cli_command_support.h"
#include "app/cli/cli_interrupt.h"
#include "app/cli/cli_supervision.h"

#include "diag/cp1252.h"
#include "engine/engine.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"
#include "operator/adr_type_edit.h"
#include "operator/complete_node_data.h"
#include "operator/node_line.h"
#include "operator/sys_params_edit.h"
#include "operator/sys_params_transfer.h"
#include "operator/user_params_edit.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace selvane::cli {

namespace {

// Runs one job on the node at adr.
Outcome node_job(const CommandCall& c, int cmd) {
    if (!select_node(c.args[0])) return refused(not_in_table(c.args[0]));
    return job_outcome(c.jobs.run_job(cmd, bk_bustarn.sel_index));
}

Outcome run_write_user(const CommandCall& c) {
    const std::optional<std::string> descr = typed_description(c.text);
    if (!descr) return refused_input();
    if (auto stop = prepare_edit(c)) return *stop;
    if (bk_selected().user_rd_flag == 0) {
        int r = c.jobs.run_job(BK_CMD_READ_USER, bk_bustarn.sel_index);
        if (r != BK_RC_OK) return job_outcome(r);
    }
    NodeRecord copy = bk_selected();
    switch (user_params_transfer(copy, c.args[1], *descr)) {
    case EditOutcome::StayOpen: return refused_input();
    case EditOutcome::Conflict: return refused("refused");
    case EditOutcome::Unchanged: return {"unchanged", true};
    case EditOutcome::Stored: break;
    }
    int r = c.jobs.run_job(BK_CMD_WRITE_USER, bk_bustarn.sel_index);
    if (r != BK_RC_OK) forget_node_data();
    return job_outcome(r);
}

// Writes the address and type stored by the dialog's steps, measures the
// node and re-sorts the table, as the main window does after the dialog.
int transfer_and_resort(const CommandCall& c, const std::function<void()>& written = {}) {
    int r = transfer_sys_params(c.jobs, written);
    if (r != BK_RC_OK) forget_node_data();
    resort_nodes();
    return r;
}

Outcome run_write_sys(const CommandCall& c) {
    if (auto stop = prepare_edit(c)) return *stop;
    AdrTypeEdit edit;
    edit.show("");
    switch (edit.check(c.args[1], c.args[2])) {
    case TransferStep::StayOpen: return refused_input();
    case TransferStep::Conflict: return refused("refused");
    case TransferStep::Close: return {"unchanged", true};
    case TransferStep::Ask: break;
    }
    edit.confirm(type_text_for(static_cast<int>(c.args[2]))); // no file armed: always stores
    return job_outcome(transfer_and_resort(c));
}

// Another run numbering from the same file holds its lock until its node
// has its address; Ctrl-C ends the wait.
bool wait_for_sno_lock() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !cli_interrupted();
}

// The factory's numbering step: "Auto SNO" on the file, the type chosen,
// "Transfer..." confirmed, then the write as after the dialog. The file is
// locked from reading its last line until the node has its new address and
// the line is logged, so runs at once on one file never hand out one
// address twice.
Outcome run_assign(const CommandCall& c) {
    // The type is what the operator typed; the address comes from the file.
    if (!sys_params_type_ok(c.args[1])) return refused_input();
    if (auto stop = prepare_edit(c)) return *stop;
    AdrTypeEdit edit;
    edit.show("");
    const std::optional<AddressTexts> proposal = edit.auto_sno_locked(c.text, wait_for_sno_lock);
    if (!proposal) return refused(cli_interrupted() ? "interrupted" : "refused");
    const std::string type_text = type_text_for(static_cast<int>(c.args[1]));
    switch (edit.check(proposal->hex, type_text)) {
    case TransferStep::StayOpen:
    case TransferStep::Conflict: return refused("refused");
    case TransferStep::Close: return refused("unchanged");
    case TransferStep::Ask: break;
    }
    if (!edit.confirm(type_text)) return refused("refused");
    bool logged = true;
    const int r = transfer_and_resort(c, [&] { logged = edit.log_sno(); });
    edit.drop_sno();
    if (r != BK_RC_OK) return job_outcome(r);
    if (!logged) return refused(proposal->hex + " not logged");
    return {proposal->hex, true};
}

// The coefficients' number comes with the type, which is read first when
// unknown, as the other node commands do.
Outcome run_read_coeff(const CommandCall& c) {
    if (auto stop = prepare_edit(c)) return *stop;
    return job_outcome(c.jobs.run_job(BK_CMD_READ_COEFF, bk_bustarn.sel_index));
}

Outcome run_write_coeff(const CommandCall& c) {
    if (auto stop = prepare_edit(c)) return *stop;
    const int count = sensor_types[bk_selected().typ_index].coeff_count;
    const size_t given = c.args.size() - 1;
    if (given > static_cast<size_t>(count))
        return refused("type " + std::to_string(bk_selected().typ) + " keeps " +
                       std::to_string(count) + " coefficient bytes, " + std::to_string(given) +
                       " given");
    if (bk_selected().coeff_rd_flag < 1) {
        int r = c.jobs.run_job(BK_CMD_READ_COEFF, bk_bustarn.sel_index);
        if (r != BK_RC_OK) return job_outcome(r);
    }
    for (size_t i = 0; i < given; ++i) bk_selected().coeff[i] = static_cast<uint8_t>(c.args[i + 1]);
    int r = c.jobs.run_job(BK_CMD_WRITE_COEFF, bk_bustarn.sel_index);
    if (r != BK_RC_OK) forget_node_data();
    return job_outcome(r);
}

// A new scan makes the last measurement history, as the scan buttons do.
Outcome run_scan(const CommandCall& c) {
    measured_flag = 0;
    const int result = c.jobs.run_job(BK_CMD_SCAN, BK_ALL_NODES);
    supervise_scan(result);
    return with_nodes(job_outcome(result));
}

Outcome run_nodes(const CommandCall& c) {
    for (int i = 0; i < bk_bustarn.anz_knoten; ++i)
        c.out << cp1252_to_utf8(node_list_line(bk_bustarn.knoten[i])) << '\n';
    return with_nodes({std::to_string(bk_bustarn.anz_knoten), true, bk_bustarn.anz_knoten});
}

} // namespace

const std::vector<CommandDef>& engine_commands() {
    static const std::vector<CommandDef> table = {
        {"scan", {}, "scan", run_scan},
        {"read-type",
         {Arg::Hex16},
         "read-type ADR",
         [](const CommandCall& c) { return with_node(node_job(c, BK_CMD_READ_TYPE)); }},
        {"read-user",
         {Arg::Hex16},
         "read-user ADR",
         [](const CommandCall& c) { return with_node(node_job(c, BK_CMD_READ_USER)); }},
        {"write-user",
         {Arg::Hex16, Arg::Signed, Arg::Text},
         "write-user ADR POS DESCR",
         [](const CommandCall& c) { return with_node(run_write_user(c)); }},
        {"write-sys",
         {Arg::Hex16, Arg::HexWide, Arg::Signed},
         "write-sys ADR NEWADR TYPE",
         [](const CommandCall& c) { return with_node(run_write_sys(c)); }},
        {"assign",
         {Arg::Hex16, Arg::Word, Arg::Signed},
         "assign ADR SNOFILE TYPE",
         [](const CommandCall& c) { return with_node(run_assign(c)); }},
        {"read-coeff",
         {Arg::Hex16},
         "read-coeff ADR",
         [](const CommandCall& c) { return with_coeff(run_read_coeff(c)); }},
        {"write-coeff",
         {Arg::Hex16, Arg::HexBytes},
         "write-coeff ADR BYTE...",
         [](const CommandCall& c) { return with_coeff(run_write_coeff(c)); }},
        {"complete",
         {},
         "complete",
         [](const CommandCall& c) {
             return with_nodes(job_outcome(CompleteNodeData(c.jobs, 7, -1)));
         }},
        {"nodes", {}, "nodes", run_nodes},
        {"beep-test",
         {},
         "beep-test",
         [](const CommandCall& c) {
             return job_outcome(c.jobs.run_job(BK_CMD_BEEP_TEST, BK_ALL_NODES));
         }},
    };
    return table;
}

} // namespace selvane::cli
