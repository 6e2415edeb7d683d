#include "app/publish/plant_cycle.h"

#include "diag/cp1252.h"
#include "engine/engine.h"
#include "engine/sensor_types.h"
#include "operator/node_json.h"

namespace selvane {

PlantCycle plant_cycle(const std::string& bus, const LogCycle& cycle) {
    return {bus,
            {bk_bustarn.knoten, static_cast<size_t>(bk_bustarn.anz_knoten)},
            cycle.readings,
            cycle.result == BK_RC_OK,
            cycle.started,
            cycle.duration};
}

NodeReading latest_reading(const PlantCycle& cycle, int index) {
    for (const NodeReading& r : cycle.readings)
        if (r.index == index) return r;
    return node_reading(cycle.nodes[static_cast<size_t>(index)], index);
}

NodeFacts node_facts(const NodeRecord& n) {
    const bool known = n.typ >= 0 && n.typ_index != 0;
    return {adr_hex(n.adr), n.typ >= 0 ? std::to_string(n.typ) : std::string(),
            known ? sensor_types[n.typ_index].name : std::string(),
            n.user_rd_flag ? std::to_string(n.user_pos) : std::string(),
            n.user_rd_flag ? cp1252_to_utf8(n.user_descr) : std::string()};
}

} // namespace selvane
