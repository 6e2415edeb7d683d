#include "operator/node_line.h"

#include "engine/conversion/value_format.h"
#include "engine/sensor_types.h"

#include <cstdio>

namespace selvane {

namespace {

// printf into a string of the size the text needs.
template <typename... T> std::string print(const char* format, T... args) {
    int size = std::snprintf(nullptr, 0, format, args...);
    if (size <= 0) return {};
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.pop_back();
    return text;
}

std::string type_text(const NodeRecord& n) {
    if (n.typ < 0) return "(Type: ??\?)";
    if (n.typ_index != 0) return sensor_types[n.typ_index].name;
    return print("(Type: %d ??\?)", n.typ);
}

} // namespace

std::string node_list_line(const NodeRecord& n) {
    std::string line = print("[%04X] ", n.adr) + type_text(n);
    if (n.user_rd_flag) {
        line += print(" P:%d", n.user_pos);
        if (n.user_descr[0]) line += print(" '%s'", n.user_descr);
    }
    if (n.n_values >= 1) line += " " + format_values(n) + print(" %s", n.unit_text);
    return line;
}

} // namespace selvane
