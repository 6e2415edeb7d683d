#include "engine/node_reading.h"

namespace selvane {

NodeReading node_reading(const NodeRecord& n, int index) {
    return {index, n.adr, n.typ, n.reading, n.reading_ms, n.stale != 0};
}

std::vector<NodeReading> cycle_readings(uint32_t cycle) {
    std::vector<NodeReading> readings;
    if (cycle == 0) return readings;
    for (int i = 0; i < bk_bustarn.anz_knoten; ++i)
        if (bk_bustarn.knoten[i].reading_cycle == cycle)
            readings.push_back(node_reading(bk_bustarn.knoten[i], i));
    return readings;
}

} // namespace selvane
