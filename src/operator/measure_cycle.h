#pragma once

// A measurement as the operator asks for it, returning what it read: the
// consumers of readings (node list, CSV log, trend, JSON, MQTT) take these
// as they are and convert nothing again.

#include "engine/job_runner.h"
#include "engine/node_reading.h"

#include <vector>

namespace selvane {

struct MeasureCycle {
    int result = 0;
    // Every node the cycle read or tried to read, in table order. A node
    // that did not answer comes stale with its last reading; nodes a failed
    // or cancelled cycle did not reach are missing.
    std::vector<NodeReading> readings;

    // The reading of the node at table index i, or nullptr when the cycle
    // did not reach it.
    const NodeReading* find(int index) const;
};

// MeasureNodes for node index (-1: all nodes), with the readings it took.
MeasureCycle measure_cycle(JobRunner& runner, int index);

} // namespace selvane
