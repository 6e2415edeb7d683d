// Commands that measure, log and report, each as the main window, the data
// logger and the setup dialog would do it, writing the same files.

#include "app/cli/cli_command_support.h"
#include "app/cli/cli_interrupt.h"
#include "app/cli/cli_publish.h"
#include "app/cli/cli_supervision.h"
#include "app/cli/cli_unattended_log.h"

#include "engine/engine.h"
#include "engine/node_table.h"
#include "link/clock.h"
#include "operator/complete_node_data.h"
#include "operator/data_logger.h"
#include "operator/measure_cycle.h"
#include "operator/node_json.h"
#include "operator/node_report.h"
#include "operator/settings.h"

namespace selvane::cli {

namespace {

Outcome run_measure(const CommandCall& c) {
    const int index = c.args[0] < 0 ? -1 : node_index(c.args[0]);
    if (c.args[0] >= 0 && index < 0) return refused(not_in_table(c.args[0]));
    if (index >= 0) select_node(c.args[0]);
    const MeasureCycle cycle = measure_cycle(c.jobs, index);
    publish_readings(cycle.readings);
    Outcome outcome = job_outcome(cycle.result);
    if (index < 0) return with_nodes(outcome);
    outcome.fields["nodes"] = nlohmann::ordered_json::array({node_json(bk_selected())});
    return outcome;
}

std::string lines_text(long n) {
    return std::to_string(n) + (n == 1 ? " line" : " lines");
}

// The logger window's timer, without the window: a look at the clock every
// half second, a cycle at every due second, until count lines are written.
Outcome run_log(const CommandCall& c) {
    // Before any measurement: a file that is not the logger's is left as it is.
    if (csv_log_file(c.text) == CsvFile::Refused) return refused("file refused");
    const int result = CompleteNodeData(c.jobs, COMPLETE_TYPE | COMPLETE_COEFF | COMPLETE_USER, -1);
    if (result != BK_RC_OK) return job_outcome(result);
    supervise_logging(static_cast<int>(c.args[0]));
    if (c.args[1] == 0) return run_unattended_log(c, static_cast<int>(c.args[0]));
    DataLogger logger;
    logger.interval_s = static_cast<int>(c.args[0]);
    const long count = c.args[1];
    long written = 0, failed = 0, lost = 0;
    while (written < count) {
        if (cli_interrupted()) return refused("interrupted after " + lines_text(written));
        date_time now;
        get_date_time(now);
        if (logger.tick(now).due) {
            const LogCycle cycle = logger.run_cycle(c.jobs, c.text, op_settings.csv_sep, now);
            publish_readings(cycle.readings);
            supervise_cycle(cycle.readings, now);
            if (cycle.result != BK_RC_OK) ++failed;
            if (!cycle.written) ++lost;
            if (++written == count) break;
        }
        clock().sleep_ms(LOGGER_TICK_MS);
    }
    std::string line = lines_text(written);
    if (failed) line += ", " + std::to_string(failed) + " of them after a failed measurement";
    if (lost) line += ", " + std::to_string(lost) + " of them not written";
    Outcome outcome{line, failed == 0 && lost == 0};
    outcome.fields["written"] = written;
    outcome.fields["failed"] = failed;
    outcome.fields["not_written"] = lost;
    return outcome;
}

Outcome run_report(const CommandCall& c) {
    if (c.text.empty()) return refused("usage: report FILE");
    const bool ok = make_node_report([&](const std::string&) { return c.text; });
    if (!ok) return refused("not written completely");
    return {std::to_string(bk_bustarn.anz_knoten) + " nodes", true, bk_bustarn.anz_knoten};
}

} // namespace

const std::vector<CommandDef>& measure_commands() {
    static const std::vector<CommandDef> table = {
        {"measure", {Arg::NodeOrAll}, "measure ADR|all", run_measure},
        {"if-test",
         {},
         "if-test",
         [](const CommandCall& c) {
             return job_outcome(c.jobs.run_job(BK_CMD_IF_TEST, BK_ALL_NODES));
         }},
        {"log", {Arg::Word, Arg::Interval, Arg::Count}, "log FILE INTERVAL COUNT", run_log},
        {"report", {Arg::Text}, "report FILE", run_report},
    };
    return table;
}

} // namespace selvane::cli
