#include "operator/measure_cycle.h"

#include "engine/node_table.h"
#include "operator/measure_nodes.h"

namespace selvane {

const NodeReading* MeasureCycle::find(int index) const {
    for (const NodeReading& r : readings)
        if (r.index == index) return &r;
    return nullptr;
}

MeasureCycle measure_cycle(JobRunner& runner, int index) {
    const uint32_t before = bk_bustarn.cycles;
    MeasureCycle cycle;
    cycle.result = MeasureNodes(runner, index);
    // Completing the node data may fail before the measurement starts.
    if (bk_bustarn.cycles != before) cycle.readings = cycle_readings(bk_bustarn.cycles);
    return cycle;
}

} // namespace selvane
