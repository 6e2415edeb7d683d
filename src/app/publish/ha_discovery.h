#pragma once

// Home Assistant's MQTT discovery: every value of every node becomes a
// sensor of Home Assistant's, with nothing to configure there. For each
// value a retained config goes to PREFIX/sensor/selvane_BUS_ADR_N/config
// (the bus's name with its dots as '_'), naming the node's reading topic
// and the value's place in it, its unit and kind, the logger's status
// topic for availability, and the node as a device.
//
// The configs are published again when Home Assistant says it is back
// (PREFIX/status "online") and on every new connection to the broker. A
// config that no longer stands for a value of the bus (a node that left
// it, or a type with fewer values) is removed with an empty retained
// message, also one left by an earlier run.

#include "app/publish/mqtt_publisher.h"
#include "engine/node_reading.h"
#include "engine/node_table.h"

#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace selvane {

constexpr const char* HA_DEFAULT_PREFIX = "homeassistant";

// Whether prefix can be the discovery prefix: a topic of one or more levels,
// without + and #, not beginning or ending with '/'.
bool ha_prefix_ok(const std::string& prefix);

struct HaConfig {
    std::string topic;
    std::string payload; // JSON
};

// What the configs say besides the node.
struct HaContext {
    std::string prefix;       // the discovery prefix
    std::string bus;          // the bus's name
    const MqttSettings* mqtt; // where the readings and the status go
};

// The configs of the values of node n, whose newest reading is r; none
// while it has no values.
std::vector<HaConfig> ha_configs(const HaContext& ctx, const NodeRecord& n, const NodeReading& r);

class HaDiscovery {
  public:
    // Subscribes to what it listens to; before the publisher starts.
    HaDiscovery(MqttPublisher& publisher, std::string prefix, std::string bus);

    // After a cycle's readings went out: the configs of every node of the
    // table with values, each node with its newest reading.
    void update(std::span<const NodeRecord> nodes, const std::vector<NodeReading>& readings);

  private:
    void on_message(const std::string& topic, const std::string& payload);
    // Whether topic is a config of a value of this bus.
    bool ours(const std::string& topic) const;
    void remove(const std::string& topic);

    MqttPublisher& publisher_;
    const HaContext ctx_;
    const std::string object_prefix_; // "selvane_BUS_"

    std::mutex mutex_;                           // guards the members below
    std::map<std::string, std::string> configs_; // the configs this run stands for, by topic
    std::set<std::string> earlier_;              // configs of an earlier run seen on the broker
    bool updated_ = false;                       // configs_ holds a cycle's configs
};

} // namespace selvane
