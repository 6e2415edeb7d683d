#include "app/publish/reading_message.h"

#include "operator/node_json.h"

namespace selvane {

std::string reading_payload(const NodeRecord& n, const std::string& time) {
    const nlohmann::ordered_json node = node_json(n);
    nlohmann::ordered_json payload = {{"time", time}};
    for (const char* key : {"adr", "type_name", "pos", "descr", "values", "unit"})
        payload[key] = node.at(key);
    return payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace selvane
