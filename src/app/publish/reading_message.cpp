#include "app/publish/reading_message.h"

#include "operator/bus_identity.h"
#include "operator/node_json.h"

namespace selvane {

std::string reading_payload(const NodeRecord& n, const NodeReading& r, const std::string& time) {
    const nlohmann::ordered_json node = node_json(n);
    nlohmann::ordered_json payload = {{"time", time}, {"bus", bus_id()}};
    for (const char* key : {"adr", "type_name", "pos", "descr"}) payload[key] = node.at(key);
    const nlohmann::ordered_json reading = reading_json(r);
    for (const auto& [key, value] : reading.items()) payload[key] = value;
    return payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace selvane
