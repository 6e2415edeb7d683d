// Node backup, restore and clone: a scan comes first in the same run, the
// nodes' missing data are read as "Scan all..." completes them, and writes go
// through the jobs the parameter and coefficient dialogs use.

#include "app/cli/cli_command_support.h"
#include "app/cli/cli_interrupt.h"

#include "engine/engine.h"
#include "engine/node_table.h"
#include "operator/complete_node_data.h"
#include "operator/iso_time.h"
#include "operator/node_json.h"
#include "operator/node_restore.h"

#include <charconv>
#include <sstream>

namespace selvane::cli {

namespace {

std::string backup_adapter;

const char* const RESTORE_USAGE = "restore [--dry-run] FILE [ADR...]";

Outcome no_nodes() {
    return refused("no nodes in the table (scan first)");
}

Outcome run_backup(const CommandCall& c) {
    if (bk_bustarn.anz_knoten == 0) return no_nodes();
    const int r = CompleteNodeData(c.jobs, COMPLETE_TYPE | COMPLETE_COEFF | COMPLETE_USER, -1);
    if (r != BK_RC_OK) return job_outcome(r);
    std::string error;
    if (!write_backup_file(c.text, backup_from_table(backup_adapter, iso8601_now()), error))
        return refused(error);
    Outcome outcome{std::to_string(bk_bustarn.anz_knoten) + " nodes", true, bk_bustarn.anz_knoten};
    outcome.fields["file"] = c.text;
    return outcome;
}

// One line per node on the terminal, one entry per node in the data.
struct RestoreReport {
    const CommandCall& c;
    nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
    bool ok = true;

    void add(const RestoreResult& r, bool print = true) {
        if (print) c.out << adr_hex(r.adr) << ": " << r.text() << std::endl;
        nodes.push_back({{"adr", adr_hex(r.adr)},
                         {"status", restore_status_word(r.status)},
                         {"changes", r.changes}});
        ok = ok && (r.status == RestoreStatus::Unchanged || r.status == RestoreStatus::Restored ||
                    r.status == RestoreStatus::Differs);
    }
    Outcome outcome(const std::string& line) const {
        Outcome o{line, ok};
        o.fields["nodes"] = nodes;
        return o;
    }
};

struct RestoreArgs {
    bool dry_run = false;
    std::string file;
    std::vector<int> adrs;
};

std::optional<RestoreArgs> parse_restore(const std::string& text) {
    RestoreArgs args;
    std::istringstream in(text);
    std::string word;
    if (!(in >> word)) return std::nullopt;
    if (word == "--dry-run") {
        args.dry_run = true;
        if (!(in >> word)) return std::nullopt;
    }
    args.file = word;
    while (in >> word) {
        int adr = 0;
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), adr, 16);
        if (ec != std::errc() || end != word.data() + word.size() || adr < 0 || adr > 0xFFFF)
            return std::nullopt;
        args.adrs.push_back(adr);
    }
    return args;
}

Outcome run_restore(const CommandCall& c) {
    auto args = parse_restore(c.text);
    if (!args) return refused(std::string("usage: ") + RESTORE_USAGE);
    std::string error;
    auto backup = read_backup_file(args->file, error, cli_interrupted);
    if (!backup) return refused(error);
    if (args->adrs.empty())
        for (const BackupNode& n : backup->nodes) args->adrs.push_back(n.adr);
    // Every address is checked before anything is written.
    for (int adr : args->adrs)
        if (!backup->find(adr))
            return refused("no node " + adr_hex(adr) + " in '" + args->file + "'");
    RestoreReport report{c};
    int restored = 0;
    for (int adr : args->adrs) {
        if (cli_interrupted()) {
            Outcome stopped = report.outcome("interrupted");
            stopped.ok = false;
            return stopped;
        }
        RestoreResult r = restore_node(c.jobs, *backup->find(adr), adr, args->dry_run);
        restored += r.status == RestoreStatus::Restored || r.status == RestoreStatus::Differs;
        report.add(r);
    }
    const char* verb = args->dry_run ? " to restore" : " restored";
    return report.outcome(std::to_string(restored) + " of " + std::to_string(args->adrs.size()) +
                          " nodes" + verb);
}

Outcome run_clone(const CommandCall& c) {
    std::string error;
    auto backup = read_backup_file(c.text, error, cli_interrupted);
    if (!backup) return refused(error);
    const int from = static_cast<int>(c.args[0]);
    const int to = static_cast<int>(c.args[1]);
    const BackupNode* saved = backup->find(from);
    if (!saved) return refused("no node " + adr_hex(from) + " in '" + c.text + "'");
    RestoreReport report{c};
    RestoreResult r = restore_node(c.jobs, *saved, to, false);
    report.add(r, false); // the command's line says it
    return report.outcome(r.text());
}

} // namespace

void set_backup_adapter(const std::string& adapter) {
    backup_adapter = adapter;
}

const std::vector<CommandDef>& backup_commands() {
    static const std::vector<CommandDef> table = {
        {"backup", {Arg::Word}, "backup FILE", run_backup},
        {"restore", {Arg::Text}, RESTORE_USAGE, run_restore},
        {"clone", {Arg::Word, Arg::Hex16, Arg::Hex16}, "clone FILE FROM_ADR TO_ADR", run_clone},
    };
    return table;
}

} // namespace selvane::cli
