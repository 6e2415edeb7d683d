#pragma once

// Ctrl-C (SIGINT) and SIGTERM in selvane-cli: the first one asks the running
// job to cancel (it ends with "*** CANCEL ***"), a second one ends the
// program at once. While a graceful stop is chosen, the first one instead
// lets the running job end and asks the command to stop after it.

namespace selvane::cli {

void cli_catch_interrupts();
// Restores the default actions and forgets interrupts seen so far.
void cli_release_interrupts();
// An interrupt came that cancels jobs.
bool cli_interrupted();
// An interrupt came, cancelling or graceful.
bool cli_stop_requested();
void cli_stop_gracefully(bool graceful);

} // namespace selvane::cli
