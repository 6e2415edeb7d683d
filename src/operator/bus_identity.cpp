#include "operator/bus_identity.h"

#include <cctype>

namespace selvane {

namespace {

std::string current_bus_id;

bool name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
}

bool first_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c));
}

} // namespace

std::string bus_id_problem(const std::string& name) {
    if (name.empty()) return "a bus id must not be empty";
    if (name.size() > BUS_ID_MAX)
        return "bus id '" + name + "' is longer than " + std::to_string(BUS_ID_MAX) + " characters";
    if (!first_char(name[0])) return "bus id '" + name + "' must begin with a letter or digit";
    for (char c : name)
        if (!name_char(c))
            return "bus id '" + name + "' may hold only letters, digits, '.', '_' and '-'";
    return {};
}

std::string bus_id_from_serial(const std::string& serial, const std::string& fallback) {
    std::string id;
    for (char c : serial) {
        if (id.empty() && !first_char(c)) continue; // a name begins with a letter or digit
        id += name_char(c) ? c : '_';
    }
    return id.empty() ? fallback : id.substr(0, BUS_ID_MAX);
}

std::string bus_caption(const std::string& caption, const std::string& bus) {
    return bus.empty() ? caption : caption + " - " + bus;
}

const std::string& bus_id() {
    return current_bus_id;
}

void set_bus_id(const std::string& id) {
    current_bus_id = id;
}

} // namespace selvane
