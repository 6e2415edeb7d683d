#pragma once

#include "app/cli/cli_commands.h"

namespace selvane::cli {

// "log FILE INTERVAL 0": logs until SIGINT or SIGTERM, which let the running
// cycle end and write its line; survives the adapter going away and coming
// back. Node data are complete before it is called.
Outcome run_unattended_log(const CommandCall& c, int interval_s);

} // namespace selvane::cli
