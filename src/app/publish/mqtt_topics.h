#pragma once

// Where readings go on the broker and who publishes them. Each bus has a
// topic level of its own, PREFIX/BUS/ADR with its status at PREFIX/BUS/status,
// so the loggers of a plant can share a prefix and a broker; the flat
// layout PREFIX/ADR and PREFIX/status of earlier versions stays for
// existing subscribers. The client id names the computer and the bus, so
// it stays the same across restarts (a persistent session is found again)
// and differs between loggers.

#include "app/publish/mqtt_settings.h"

#include <optional>
#include <string>

namespace selvane {

// "bus" or "flat"; nothing for another word.
std::optional<MqttTopicLayout> parse_mqtt_topic_layout(const std::string& text);

// The topic of a bus's reading or status, below the settings' prefix.
std::string mqtt_topic(const MqttSettings& settings, const std::string& bus,
                       const std::string& leaf);
std::string mqtt_status_topic(const MqttSettings& settings, const std::string& bus);

// "selvane-HOST-BUS".
std::string mqtt_client_id(const std::string& host, const std::string& bus);
// This computer's name, as the client id takes it.
std::string host_name();

} // namespace selvane
