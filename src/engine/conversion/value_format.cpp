#include "engine/conversion/value_format.h"

#include "diag/report.h"

#include <cstdio>
#include <cstring>

namespace selvane {

namespace {

bool is_real_conversion(char c) {
    return c != '\0' && std::strchr("fFeEgGaA", c) != nullptr;
}

void add_text(std::vector<ValuePiece>& pieces, const std::string& text) {
    if (text.empty()) return;
    if (!pieces.empty() && pieces.back().value < 0)
        pieces.back().text += text;
    else
        pieces.push_back({text, -1});
}

} // namespace

std::vector<ValuePiece> value_pieces(const char* fmt, const Reading& r) {
    ERR_ASSERT_AS(r.n_values <= BK_MAX_VALUES, "!\"Too many Values\"");
    std::vector<ValuePiece> pieces;
    int next = 0;
    for (const char* p = fmt; *p != '\0';) {
        if (*p != '%' || p[1] == '%') {
            add_text(pieces, std::string(1, *p));
            p += *p == '%' ? 2 : 1;
            continue;
        }
        const char* end = p + 1;
        while (*end != '\0' && std::strchr("-+ #0123456789.", *end) != nullptr) ++end;
        const std::string conversion(p, *end != '\0' ? end + 1 : end);
        p = *end != '\0' ? end + 1 : end;
        // Only conversions of doubles take a value; anything else is shown as written.
        if (!is_real_conversion(conversion.back()) || next >= r.n_values) {
            add_text(pieces, conversion);
            continue;
        }
        char text[400];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        std::snprintf(text, sizeof text, conversion.c_str(), double{r.value[next]});
#pragma GCC diagnostic pop
        pieces.push_back({text, next++});
    }
    return pieces;
}

std::string format_values(const char* fmt, const Reading& r) {
    std::string text;
    for (const ValuePiece& piece : value_pieces(fmt, r)) text += piece.text;
    return text;
}

} // namespace selvane
