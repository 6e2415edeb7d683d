#include "diag/terminal_text.h"

#include <cstdio>

namespace selvane {

namespace {

void append_escaped(std::string& out, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", value & 0xFF);
    out += text;
}

bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
size_t sequence_length(std::string_view text, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = b(i);
    size_t len = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        len = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        len = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        len = 4;
    if (len == 0 || i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k)
        if (!is_continuation(b(i + k))) return 0;
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if (lead == 0xE0 && b(i + 1) < 0xA0) return 0;
    if (lead == 0xED && b(i + 1) >= 0xA0) return 0;
    if (lead == 0xF0 && b(i + 1) < 0x90) return 0;
    if (lead == 0xF4 && b(i + 1) >= 0x90) return 0;
    return len;
}

} // namespace

std::string terminal_text(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F)
                append_escaped(out, byte);
            else
                out += utf8[i];
            ++i;
            continue;
        }
        const size_t len = sequence_length(utf8, i);
        if (len == 0) {
            append_escaped(out, byte);
            ++i;
        } else if (byte == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            append_escaped(out, static_cast<unsigned char>(utf8[i + 1])); // U+0080..U+009F
            i += len;
        } else {
            out.append(utf8, i, len);
            i += len;
        }
    }
    return out;
}

} // namespace selvane
