#include "app/cli/cli_jobs.h"

#include "app/cli/cli_interrupt.h"
#include "diag/cp1252.h"

namespace selvane::cli {

int CliJobRunner::run_job(int cmd) {
    return wait_for_job(
        cmd, [this](const char* line) { out_ << cp1252_to_utf8(line) << std::endl; },
        cli_interrupted);
}

} // namespace selvane::cli
