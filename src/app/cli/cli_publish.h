#pragma once

// Readings of measure and log go to the MQTT publisher when --mqtt is given,
// and to the plant's other systems (cli_plant.h) that take readings.

#include "engine/node_reading.h"

#include <cstdint>
#include <vector>

namespace selvane {
class HaDiscovery;
class MqttPublisher;
} // namespace selvane

namespace selvane::cli {

// The publisher, and Home Assistant's discovery on it when asked for.
void set_reading_publisher(MqttPublisher* publisher, HaDiscovery* discovery = nullptr);
// Publishes a measurement cycle's readings, one message per node, leaving
// out nodes without values; a node that did not answer is published with
// its error.
void publish_readings(const std::vector<NodeReading>& readings);
// Readings the publisher dropped so far; 0 without --mqtt.
uint64_t mqtt_readings_dropped();

} // namespace selvane::cli
