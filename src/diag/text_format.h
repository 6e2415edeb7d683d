#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace selvane {

// printf-style formatting into buf of size characters: a longer text is cut
// (the last character is always the zero byte), never written past the buffer.
// Returns the length of the text stored.
int vformat_into(char* buf, int size, const char* format, va_list args);
std::string vformat_cut(int size, const char* format, va_list args);
// printf-style formatting into a string of the length the text needs.
std::string vformat_text(const char* format, va_list args);
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Bytes as upper-case hexadecimal pairs with single blanks between: "D0 84".
std::string hex_bytes(const uint8_t* bytes, size_t count);

} // namespace selvane
