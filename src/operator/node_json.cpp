#include "operator/node_json.h"

#include "diag/cp1252.h"
#include "engine/sensor_types.h"
#include "operator/iso_time.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace selvane {

namespace {

using nlohmann::ordered_json;

// The shortest decimal that reads back as the same float, so 9.6314f is
// written as 9.6314 and not as the double nearest the float.
double shortest(float value) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value);
    *end = '\0';
    return std::strtod(text, nullptr);
}

int count_of(const Reading& r) {
    return r.forms ? std::min(r.n_values, BK_MAX_VALUES) : 0;
}

// The values as measured: null where the sensor gave an error.
ordered_json measured_values(const Reading& r) {
    ordered_json values = ordered_json::array();
    for (int i = 0; i < count_of(r); ++i) {
        if (r.error[i] == ValueError::None && std::isfinite(r.value[i]))
            values.push_back(shortest(r.value[i]));
        else
            values.push_back(nullptr);
    }
    return values;
}

ordered_json units_json(const Reading& r) {
    ordered_json units = ordered_json::array();
    for (int i = 0; i < count_of(r); ++i)
        units.push_back({{"quantity", quantity_name(r.forms->units[i].quantity)},
                         {"symbol", r.forms->units[i].symbol}});
    return units;
}

ordered_json errors_json(const NodeReading& nr) {
    const Reading& r = nr.reading;
    ordered_json errors = ordered_json::array();
    for (int i = 0; i < count_of(r); ++i) {
        const char* cause = nr.stale ? "no answer" : value_error_name(r.error[i]);
        if (*cause == '\0') continue;
        errors.push_back(
            {{"value", i}, {"name", cp1252_to_utf8(r.forms->units[i].name)}, {"error", cause}});
    }
    return errors;
}

ordered_json stale_json(const NodeReading& nr) {
    if (!nr.stale) return nullptr;
    const std::chrono::system_clock::time_point at{std::chrono::milliseconds(nr.time_ms)};
    return {{"time", nr.time_ms ? ordered_json(iso8601_local(at)) : ordered_json()},
            {"values", measured_values(nr.reading)}};
}

} // namespace

std::string adr_hex(long adr) {
    char text[16];
    std::snprintf(text, sizeof text, "%04lX", adr);
    return text;
}

ordered_json reading_json(const NodeReading& nr) {
    const Reading& r = nr.reading;
    ordered_json values = measured_values(r);
    if (nr.stale)
        for (auto& v : values) v = nullptr;
    return {
        {"values", values},
        {"unit", count_of(r) > 0 ? cp1252_to_utf8(r.unit_text()) : std::string()},
        {"units", units_json(r)},
        {"errors", errors_json(nr)},
        {"stale", stale_json(nr)},
    };
}

ordered_json node_json(const NodeRecord& n) {
    const bool known = n.typ >= 0 && n.typ_index != 0;
    ordered_json j = {
        {"adr", adr_hex(n.adr)},
        {"type", n.typ >= 0 ? ordered_json(n.typ) : ordered_json()},
        {"type_name", known ? ordered_json(sensor_types[n.typ_index].name) : ordered_json()},
        {"pos", n.user_rd_flag ? ordered_json(n.user_pos) : ordered_json()},
        {"descr", n.user_rd_flag ? ordered_json(cp1252_to_utf8(n.user_descr)) : ordered_json()},
    };
    const ordered_json reading = reading_json(node_reading(n, -1));
    for (const auto& [key, value] : reading.items()) j[key] = value;
    return j;
}

} // namespace selvane
