#include "app/cli/cli_publish.h"

#include "app/publish/mqtt_publisher.h"
#include "app/publish/reading_message.h"
#include "engine/node_table.h"
#include "operator/iso_time.h"
#include "operator/node_json.h"

namespace selvane::cli {

namespace {
MqttPublisher* publisher = nullptr;
}

void set_reading_publisher(MqttPublisher* p) {
    publisher = p;
}

void publish_readings(int index) {
    if (!publisher) return;
    const std::string time = iso8601_now();
    const int first = index < 0 ? 0 : index;
    const int end = index < 0 ? bk_bustarn.anz_knoten : index + 1;
    for (int i = first; i < end; ++i) {
        const NodeRecord& n = bk_bustarn.knoten[i];
        if (n.n_values > 0) publisher->publish(adr_hex(n.adr), reading_payload(n, time));
    }
}

} // namespace selvane::cli
