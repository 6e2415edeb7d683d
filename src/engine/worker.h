#pragma once

// The worker thread of the bus engine: waits for a command, runs its job
// from the job table, publishes the result and tells whoever listens.

namespace selvane {

void bks_thread();

} // namespace selvane
