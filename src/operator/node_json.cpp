#include "operator/node_json.h"

#include "diag/cp1252.h"
#include "engine/sensor_types.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace selvane {

namespace {

// The shortest decimal that reads back as the same float, so 9.6314f is
// written as 9.6314 and not as the double nearest the float.
double shortest(float value) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value);
    *end = '\0';
    return std::strtod(text, nullptr);
}

} // namespace

std::string adr_hex(long adr) {
    char text[16];
    std::snprintf(text, sizeof text, "%04lX", adr);
    return text;
}

nlohmann::ordered_json node_json(const NodeRecord& n) {
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (int i = 0; i < n.n_values && i < BK_MAX_VALUES; ++i) {
        if (std::isfinite(n.value[i]))
            values.push_back(shortest(n.value[i]));
        else
            values.push_back(nullptr);
    }
    const bool known = n.typ >= 0 && n.typ_index != 0;
    return {
        {"adr", adr_hex(n.adr)},
        {"type", n.typ >= 0 ? nlohmann::ordered_json(n.typ) : nlohmann::ordered_json()},
        {"type_name",
         known ? nlohmann::ordered_json(sensor_types[n.typ_index].name) : nlohmann::ordered_json()},
        {"pos", n.user_rd_flag ? nlohmann::ordered_json(n.user_pos) : nlohmann::ordered_json()},
        {"descr", n.user_rd_flag ? nlohmann::ordered_json(cp1252_to_utf8(n.user_descr))
                                 : nlohmann::ordered_json()},
        {"values", values},
        {"unit", n.n_values > 0 ? cp1252_to_utf8(n.unit_text) : std::string()},
    };
}

} // namespace selvane
