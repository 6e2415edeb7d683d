#include "app/cli/cli_supervision.h"

#include "app/service/service_notify.h"
#include "engine/engine.h"
#include "engine/node_table.h"
#include "operator/bus_identity.h"

namespace selvane::cli {

namespace {
bool ready = false; // READY=1 was sent in this run
}

void supervise_scan(int result) {
    if (ready || result != BK_RC_OK) return;
    ready = true;
    const int n = bk_bustarn.anz_knoten;
    service_ready("bus " + bus_id() + ": " + std::to_string(n) + (n == 1 ? " node" : " nodes") +
                  " found");
}

void supervise_logging(int interval_s) {
    service_watchdog_start(interval_s);
}

void supervise_cycle(const std::vector<NodeReading>& readings, const date_time& stamp) {
    const int nodes = bk_bustarn.anz_knoten;
    service_cycle_done(service_cycle_status(bus_id(), nodes, stamp, failed_nodes(readings, nodes)));
}

void supervise_end() {
    if (ready) service_stopping();
    ready = false;
}

int failed_nodes(const std::vector<NodeReading>& readings, int nodes) {
    int fresh = 0;
    for (const NodeReading& r : readings)
        if (!r.stale) ++fresh;
    return nodes > fresh ? nodes - fresh : 0;
}

} // namespace selvane::cli
