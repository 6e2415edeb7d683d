#include "diag/text_format.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace selvane {

int vformat_into(char* buf, int size, const char* format, va_list args) {
    if (size <= 0) return 0;
    int n = std::vsnprintf(buf, size, format, args);
    if (n < 0) {
        buf[0] = '\0';
        return 0;
    }
    return n < size ? n : size - 1;
}

std::string vformat_cut(int size, const char* format, va_list args) {
    std::vector<char> buf(size > 0 ? size : 1);
    int n = vformat_into(buf.data(), static_cast<int>(buf.size()), format, args);
    return std::string(buf.data(), n);
}

std::string vformat_text(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

std::string format_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat_text(format, args);
    va_end(args);
    return text;
}

std::string hex_bytes(const uint8_t* bytes, size_t count) {
    std::string text;
    char hex[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", bytes[i]);
        text += hex;
    }
    return text;
}

} // namespace selvane
