#include "app/cli/cli_publish.h"

#include "app/cli/cli_plant.h"
#include "app/publish/ha_discovery.h"
#include "app/publish/mqtt_publisher.h"
#include "app/publish/reading_message.h"
#include "engine/node_table.h"
#include "operator/iso_time.h"
#include "operator/node_json.h"

namespace selvane::cli {

namespace {
MqttPublisher* publisher = nullptr;
HaDiscovery* discovery = nullptr;
} // namespace

void set_reading_publisher(MqttPublisher* p, HaDiscovery* d) {
    publisher = p;
    discovery = d;
}

void publish_readings(const std::vector<NodeReading>& readings) {
    plant_readings(readings);
    if (!publisher) return;
    const std::string time = iso8601_now();
    for (const NodeReading& r : readings) {
        if (r.index < 0 || r.index >= bk_bustarn.anz_knoten) continue;
        if (r.reading.n_values > 0 || r.stale)
            publisher->publish(adr_hex(r.adr),
                               reading_payload(bk_bustarn.knoten[r.index], r, time));
    }
    if (discovery)
        discovery->update({bk_bustarn.knoten, static_cast<size_t>(bk_bustarn.anz_knoten)},
                          readings);
}

uint64_t mqtt_readings_dropped() {
    return publisher ? publisher->counts().dropped : 0;
}

} // namespace selvane::cli
