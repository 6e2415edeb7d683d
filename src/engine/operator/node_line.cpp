#include "engine/operator/node_line.h"

#include "diag/report.h"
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

std::string format_values(const NodeRecord& n) {
    // clang-format off
    if (n.n_values > BK_MAX_VALUES) ERR_ASSERT(!"Too many Values");
    // clang-format on
    // The format is the conversion's own and uses at most n_values of these.
    const double v[BK_MAX_VALUES] = {n.value[0], n.value[1], n.value[2], n.value[3]};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return print(n.value_fmt, v[0], v[1], v[2], v[3]);
#pragma GCC diagnostic pop
}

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
