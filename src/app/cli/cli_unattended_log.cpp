#include "app/cli/cli_unattended_log.h"

#include "app/cli/cli_interrupt.h"
#include "app/cli/cli_link_keeper.h"
#include "app/cli/cli_publish.h"
#include "app/cli/cli_supervision.h"
#include "diag/cp1252.h"
#include "engine/engine.h"
#include "link/clock.h"
#include "operator/data_logger.h"
#include "operator/settings.h"

namespace selvane::cli {

namespace {

// Stands for the engine while the link is down: every job fails at once, so
// the cycle writes its line with empty fields.
class LinkDownRunner final : public JobRunner {
  protected:
    int wait_job(int, int) override { return BK_RC_ERROR; }
};

} // namespace

Outcome run_unattended_log(const CommandCall& c, int interval_s) {
    DataLogger logger;
    logger.interval_s = interval_s;
    LinkKeeper link;
    LinkDownRunner down;
    long written = 0, failed = 0, lost = 0;
    cli_stop_gracefully(true);
    while (!cli_stop_requested()) {
        date_time now;
        get_date_time(now);
        if (logger.tick(now).due) {
            link.reopen();
            JobRunner& runner = link.up() ? c.jobs : down;
            const LogCycle cycle = logger.run_cycle(runner, c.text, op_settings.csv_sep, now);
            publish_readings(cycle.readings);
            supervise_cycle(cycle.readings, now);
            drain_terminal([&](const char* line) { c.out << cp1252_to_utf8(line) << '\n'; });
            ++written;
            if (!cycle.written) ++lost;
            if (cycle.result != BK_RC_OK) {
                ++failed;
                link.check_after_failure();
            }
        }
        clock().sleep_ms(LOGGER_TICK_MS);
    }
    supervise_end(); // the service manager may stop waiting for cycles
    std::string line = std::to_string(written) + (written == 1 ? " line" : " lines");
    if (failed) line += ", " + std::to_string(failed) + " of them after a failed measurement";
    if (lost) line += ", " + std::to_string(lost) + " of them not written";
    Outcome outcome{line + ", stopped", failed == 0 && lost == 0};
    outcome.fields["written"] = written;
    outcome.fields["failed"] = failed;
    outcome.fields["not_written"] = lost;
    return outcome;
}

} // namespace selvane::cli
