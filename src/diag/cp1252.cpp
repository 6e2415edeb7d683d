#include "diag/cp1252.h"

#include <array>
#include <cstdint>

namespace selvane {

namespace {

// Code points of the bytes 0x80 to 0x9F; the five unassigned bytes map to the
// C1 controls of the same value, as the Windows "best fit" tables do.
constexpr std::array<char16_t, 32> high_block = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t byte_to_code_point(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? high_block[b - 0x80] : b;
}

int code_point_to_byte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (high_block[i] == cp) return 0x80 + i;
    return -1;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when malformed.
int decode_utf8(std::string_view text, size_t i, char32_t& cp) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = b(i);
    int len = lead < 0x80         ? 1
              : (lead >> 5) == 6  ? 2
              : (lead >> 4) == 14 ? 3
              : (lead >> 3) == 30 ? 4
                                  : 0;
    if (len == 0 || i + len > text.size()) return 0;
    cp = len == 1 ? lead : lead & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    return len;
}

} // namespace

std::string cp1252_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) append_utf8(out, byte_to_code_point(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8_to_cp1252(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        int len = decode_utf8(text, i, cp);
        if (len == 0) {
            out += text[i++];
            continue;
        }
        int byte = code_point_to_byte(cp);
        out += byte < 0 ? '?' : static_cast<char>(byte);
        i += len;
    }
    return out;
}

std::string cp1252_unmappable(std::string_view text) {
    std::string found;
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const int len = decode_utf8(text, i, cp);
        if (len == 0) {
            ++i;
            continue;
        }
        const std::string_view ch = text.substr(i, static_cast<size_t>(len));
        if (code_point_to_byte(cp) < 0 && found.find(ch) == std::string::npos) found += ch;
        i += static_cast<size_t>(len);
    }
    return found;
}

} // namespace selvane
