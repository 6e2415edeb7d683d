#pragma once

// Ctrl-C in selvane-cli: the first one asks the running job to cancel (it
// ends with "*** CANCEL ***"), a second one ends the program at once.

namespace selvane::cli {

void cli_catch_interrupts();
// Restores the default action and forgets interrupts seen so far.
void cli_release_interrupts();
bool cli_interrupted();

} // namespace selvane::cli
