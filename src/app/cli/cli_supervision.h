#pragma once

// What the service manager hears from a run of selvane-cli (see
// service_notify.h): ready after the first complete scan, the watchdog
// time when logging starts, a ping and status after every logging cycle,
// and stopping at the end.

#include "engine/node_reading.h"
#include "operator/date_time.h"

#include <vector>

namespace selvane::cli {

void supervise_scan(int result);
void supervise_logging(int interval_s);
void supervise_cycle(const std::vector<NodeReading>& readings, const date_time& stamp);
void supervise_end();

// The nodes of the table that gave no fresh reading in a cycle: those that
// did not answer and those a failed cycle did not reach.
int failed_nodes(const std::vector<NodeReading>& readings, int nodes);

} // namespace selvane::cli
