#pragma once

// The readings of the node table as values: what a measurement cycle
// returns to its consumers (node list, CSV log, trend, JSON, MQTT).

#include "engine/node_table.h"
#include "engine/reading.h"

#include <cstdint>
#include <vector>

namespace selvane {

struct NodeReading {
    int index; // the node's row in the node table
    int adr;
    int typ;
    Reading reading; // the node's last reading; no values before the first
    int64_t time_ms; // when it was taken, wall time since 1970; 0: never
    bool stale;      // the node did not answer since: the reading is an old one
};

NodeReading node_reading(const NodeRecord& n, int index);

// Every node that the measurement cycle numbered cycle read or tried to
// read, in table order; a node that did not answer comes stale.
std::vector<NodeReading> cycle_readings(uint32_t cycle);

} // namespace selvane
