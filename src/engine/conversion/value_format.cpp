#include "engine/conversion/value_format.h"

#include "diag/report.h"

#include <cstdio>

namespace selvane {

std::string format_values(const NodeRecord& n) {
    ERR_ASSERT_AS(n.n_values <= BK_MAX_VALUES, "!\"Too many Values\"");
    // The format is the conversion's own and uses at most n_values of these.
    const double v[BK_MAX_VALUES] = {n.value[0], n.value[1], n.value[2], n.value[3]};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int size = std::snprintf(nullptr, 0, n.value_fmt, v[0], v[1], v[2], v[3]);
    if (size <= 0) return {};
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), n.value_fmt, v[0], v[1], v[2], v[3]);
#pragma GCC diagnostic pop
    text.pop_back();
    return text;
}

} // namespace selvane
