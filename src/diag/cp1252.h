#pragma once

// Node descriptions and catalogue texts are Windows-1252 bytes; files and
// terminals outside the program speak UTF-8.

#include <string>
#include <string_view>

namespace selvane {

std::string cp1252_to_utf8(std::string_view text);
// Characters without a Windows-1252 form become '?'. Malformed UTF-8 bytes
// are taken as Windows-1252 bytes of their own.
std::string utf8_to_cp1252(std::string_view text);
// The characters of UTF-8 text that Windows-1252 has no form for, each once,
// in the order they first appear (UTF-8); empty when it holds none.
std::string cp1252_unmappable(std::string_view text);

} // namespace selvane
