#include "app/cli/cli_jobs.h"

#include "app/cli/cli_interrupt.h"
#include "diag/cp1252.h"

namespace selvane::cli {

int CliJobRunner::wait_job(int cmd, int node) {
    return wait_for_job(
        cmd, node, [this](const char* line) { print(line); }, cli_interrupted);
}

// After Ctrl-C no further job of the operation starts.
bool CliJobRunner::cancel_asked() const {
    return cli_interrupted();
}

void CliJobRunner::terminal_written() {
    drain_terminal([this](const char* line) { print(line); });
}

void CliJobRunner::print(const char* line) {
    out_ << cp1252_to_utf8(line) << std::endl;
}

} // namespace selvane::cli
