#pragma once

// Readings of measure and log go to the MQTT publisher when --mqtt is given.

#include "engine/node_reading.h"

#include <vector>

namespace selvane {
class MqttPublisher;
}

namespace selvane::cli {

void set_reading_publisher(MqttPublisher* publisher);
// Publishes a measurement cycle's readings, one message per node, leaving
// out nodes without values; a node that did not answer is published with
// its error.
void publish_readings(const std::vector<NodeReading>& readings);

} // namespace selvane::cli
