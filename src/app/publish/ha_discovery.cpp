#include "app/publish/ha_discovery.h"

#include "app/publish/mqtt_topics.h"
#include "app/publish/plant_cycle.h"
#include "app/version.h"
#include "diag/cp1252.h"
#include "operator/node_json.h"

#include <nlohmann/json.hpp>

#include <regex>

namespace selvane {

namespace {

using nlohmann::ordered_json;

// A name in a topic level of Home Assistant's: letters, digits, '_' and '-'.
std::string object_part(const std::string& text) {
    std::string out = text;
    for (char& ch : out)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-') ch = '_';
    return out;
}

// Home Assistant's device class; none for directions and counts. A
// barometer's millibars are the air's pressure.
const char* device_class(const ValueUnit& u) {
    switch (u.quantity) {
    case Quantity::Temperature: return "temperature";
    case Quantity::Humidity: return "humidity";
    case Quantity::Pressure:
        return std::string(u.symbol) == "mbar" ? "atmospheric_pressure" : "pressure";
    case Quantity::Weight: return "weight";
    case Quantity::WindSpeed: return "wind_speed";
    case Quantity::Voltage: return "voltage";
    case Quantity::Current: return "current";
    default: return nullptr;
    }
}

// The meter counts of the counter nodes only grow (until they wrap).
bool meter_count(int typ, int i) {
    return (typ == 0x0300 || typ == 0x0500) && i == 0;
}

// "Temperature", or "Wind speed (AvSpeed)" where the quantity comes again.
std::string value_name(const ReadingForms& f, int n_values, int i) {
    std::string name = quantity_title(f.units[i].quantity);
    for (int k = 0; k < n_values; ++k)
        if (k != i && f.units[k].quantity == f.units[i].quantity)
            return name + " (" + cp1252_to_utf8(f.units[i].name) + ")";
    return name;
}

} // namespace

bool ha_prefix_ok(const std::string& prefix) {
    return !prefix.empty() && prefix.find_first_of("+#") == std::string::npos &&
           prefix.front() != '/' && prefix.back() != '/';
}

std::vector<HaConfig> ha_configs(const HaContext& ctx, const NodeRecord& n, const NodeReading& r) {
    std::vector<HaConfig> configs;
    const int count = reading_value_count(r.reading);
    if (count == 0) return configs;
    const NodeFacts facts = node_facts(n);
    const std::string device_id = "selvane_" + object_part(ctx.bus) + "_" + facts.adr;
    const ordered_json device = {
        {"identifiers", {device_id}},
        {"name", facts.descr.empty() ? "Tarn node " + facts.adr : facts.descr},
        {"model", facts.type_name.empty() ? facts.type : facts.type_name},
        {"manufacturer", "Tarn bus"},
        {"sw_version", selvane_version()},
    };
    for (int i = 0; i < count; ++i) {
        const ValueUnit& unit = r.reading.forms->units[i];
        const std::string id = device_id + "_" + std::to_string(i);
        ordered_json c = {
            {"name", value_name(*r.reading.forms, count, i)},
            {"unique_id", id},
            {"state_topic", mqtt_topic(*ctx.mqtt, ctx.bus, facts.adr)},
            // value_json.values would be the dict's method in the template.
            {"value_template", "{{ value_json['values'][" + std::to_string(i) + "] }}"},
        };
        if (*unit.symbol) c["unit_of_measurement"] = unit.symbol;
        if (const char* dc = device_class(unit)) c["device_class"] = dc;
        c["state_class"] = meter_count(r.typ, i) ? "total_increasing" : "measurement";
        c["availability_topic"] = mqtt_status_topic(*ctx.mqtt, ctx.bus);
        c["device"] = device;
        configs.push_back({ctx.prefix + "/sensor/" + id + "/config", c.dump()});
    }
    return configs;
}

HaDiscovery::HaDiscovery(MqttPublisher& publisher, std::string prefix, std::string bus)
    : publisher_(publisher), ctx_{std::move(prefix), std::move(bus), &publisher.settings()},
      object_prefix_("selvane_" + object_part(ctx_.bus) + "_") {
    publisher_.subscribe(ctx_.prefix + "/status",
                         [this](const std::string& t, const std::string& p) { on_message(t, p); });
    publisher_.subscribe(ctx_.prefix + "/sensor/+/config",
                         [this](const std::string& t, const std::string& p) { on_message(t, p); });
}

bool HaDiscovery::ours(const std::string& topic) const {
    static const std::regex value_part(R"([0-9A-F]{4}_[0-3])");
    const std::string head = ctx_.prefix + "/sensor/" + object_prefix_, tail = "/config";
    if (topic.size() <= head.size() + tail.size() || topic.compare(0, head.size(), head) != 0 ||
        topic.compare(topic.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    return std::regex_match(topic.substr(head.size(), topic.size() - head.size() - tail.size()),
                            value_part);
}

void HaDiscovery::remove(const std::string& topic) {
    publisher_.keep_retained(topic, "");
}

void HaDiscovery::update(std::span<const NodeRecord> nodes,
                         const std::vector<NodeReading>& readings) {
    std::map<std::string, std::string> wanted;
    for (size_t k = 0; k < nodes.size(); ++k) {
        NodeReading newest = node_reading(nodes[k], static_cast<int>(k));
        for (const NodeReading& r : readings)
            if (r.index == static_cast<int>(k)) newest = r;
        for (HaConfig& c : ha_configs(ctx_, nodes[k], newest))
            wanted[c.topic] = std::move(c.payload);
    }
    std::lock_guard lock(mutex_);
    for (const auto& [topic, payload] : configs_)
        if (!wanted.count(topic)) remove(topic);
    for (const std::string& topic : earlier_)
        if (!wanted.count(topic)) remove(topic);
    earlier_.clear();
    for (const auto& [topic, payload] : wanted) {
        const auto had = configs_.find(topic);
        if (had == configs_.end() || had->second != payload)
            publisher_.keep_retained(topic, payload);
    }
    configs_ = std::move(wanted);
    updated_ = true;
}

void HaDiscovery::on_message(const std::string& topic, const std::string& payload) {
    if (topic == ctx_.prefix + "/status") {
        if (payload == "online") publisher_.resend_retained();
        return;
    }
    if (payload.empty() || !ours(topic)) return;
    std::lock_guard lock(mutex_);
    if (configs_.count(topic)) return;
    if (updated_)
        remove(topic);
    else
        earlier_.insert(topic);
}

} // namespace selvane
