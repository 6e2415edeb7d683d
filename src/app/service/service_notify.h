#pragma once

// Tells the service manager how an unattended logger is doing, when it runs
// as a notify service (NOTIFY_SOCKET set; otherwise every call does
// nothing): ready once the bus is scanned, a watchdog ping after every
// completed cycle with the watchdog time taken from the interval, a status
// line, and that it is stopping.

#include "operator/date_time.h"

#include <cstdint>
#include <string>

namespace selvane {

// Whether a service manager listens (NOTIFY_SOCKET is set).
bool service_notify_enabled();

// "bus BUS: N nodes found"; sent with READY=1.
void service_ready(const std::string& status);
// Sets the watchdog time for cycles every interval_s seconds and pings it.
void service_watchdog_start(int interval_s);
// A cycle completed: pings the watchdog and shows the status.
void service_cycle_done(const std::string& status);
void service_stopping();

// The watchdog time in microseconds for a logger with that interval: two
// intervals and a minute, so a long cycle on a full bus or a skipped due
// second is no hang, a logger that stops cycling is.
uint64_t service_watchdog_usec(int interval_s);

// "bus BUS: 48 nodes, last cycle 12:05:10, 0 failed", failed counting the
// nodes that gave no fresh reading in that cycle.
std::string service_cycle_status(const std::string& bus, int nodes, const date_time& cycle,
                                 int failed);

} // namespace selvane
