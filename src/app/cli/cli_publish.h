#pragma once

// Readings of measure and log go to the MQTT publisher when --mqtt is given.

namespace selvane {
class MqttPublisher;
}

namespace selvane::cli {

void set_reading_publisher(MqttPublisher* publisher);
// Publishes the reading of node index, or of every node when index is
// negative, leaving out nodes without values.
void publish_readings(int index);

} // namespace selvane::cli
