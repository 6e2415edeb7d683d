#include "app/publish/influx_line.h"

#include "app/publish/base_units.h"
#include "app/publish/plant_cycle.h"
#include "operator/node_json.h"

#include <charconv>

namespace selvane {

namespace {

std::string number(double v) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return std::string(text, end);
}

void add_tag(std::string& line, const char* key, const std::string& value) {
    if (value.empty()) return; // the protocol has no empty tag values
    line += ',';
    line += key;
    line += '=';
    line += influx_escape(value);
}

} // namespace

std::string influx_escape(std::string_view text) {
    std::string out;
    for (char ch : text) {
        if (ch == ',' || ch == '=' || ch == ' ') out += '\\';
        out += ch;
    }
    return out;
}

std::string influx_line(const std::string& bus, const NodeRecord& n, const NodeReading& r) {
    std::string fields;
    std::vector<std::string> keys;
    for (int i = 0; i < reading_value_count(r.reading); ++i) {
        const auto value = measured_value(r, i);
        if (!value) continue;
        const ValueUnit& unit = r.reading.forms->units[i];
        std::string key = base_unit_name(unit.quantity);
        bool again = false;
        for (int k = 0; k < i; ++k)
            again = again || r.reading.forms->units[k].quantity == unit.quantity;
        if (again) key += "_" + std::to_string(i);
        fields += (fields.empty() ? "" : ",") + influx_escape(key) + "=" +
                  number(in_base_unit(unit, *value));
    }
    if (fields.empty()) return {};
    const NodeFacts facts = node_facts(n);
    std::string line = "selvane";
    add_tag(line, "bus", bus);
    add_tag(line, "adr", facts.adr);
    add_tag(line, "type", facts.type);
    add_tag(line, "type_name", facts.type_name);
    line += ' ' + fields + ' ' + std::to_string(r.time_ms * 1000000) + '\n';
    return line;
}

} // namespace selvane
