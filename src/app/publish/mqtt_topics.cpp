#include "app/publish/mqtt_topics.h"

#include <climits>
#include <unistd.h>

namespace selvane {

std::optional<MqttTopicLayout> parse_mqtt_topic_layout(const std::string& text) {
    if (text == "bus") return MqttTopicLayout::PerBus;
    if (text == "flat") return MqttTopicLayout::Flat;
    return std::nullopt;
}

std::string mqtt_topic(const MqttSettings& settings, const std::string& bus,
                       const std::string& leaf) {
    if (settings.layout == MqttTopicLayout::Flat) return settings.prefix + "/" + leaf;
    return settings.prefix + "/" + bus + "/" + leaf;
}

std::string mqtt_status_topic(const MqttSettings& settings, const std::string& bus) {
    return mqtt_topic(settings, bus, "status");
}

std::string mqtt_client_id(const std::string& host, const std::string& bus) {
    return "selvane-" + host + "-" + bus;
}

std::string host_name() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    return name;
}

} // namespace selvane
