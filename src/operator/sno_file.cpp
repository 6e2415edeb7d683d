#include "operator/sno_file.h"

#include "operator/lenient_number.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace selvane {

// A line longer than the part looked at still counts as one line, so the
// end of a long type text is never taken for the next line's address.
long sno_last_address(std::istream& in) {
    std::string last, current;
    bool in_line = false;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        if (*it == '\n') {
            last.swap(current);
            current.clear();
            in_line = false;
            continue;
        }
        in_line = true;
        if (current.size() < SNO_LINE_READ) current.push_back(*it);
    }
    if (in_line) last.swap(current);
    return lenient_hex(last);
}

std::string sno_line(int adr, std::string_view when, std::string_view type_text) {
    char head[8];
    std::snprintf(head, sizeof head, "%04X;", adr);
    std::string line(head);
    line.append(when).append(";").append(type_text).append("\r\n");
    return line;
}

namespace {

// Whether the file holds text whose last line has no line end.
bool ends_inside_a_line(const std::string& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() <= 0) return false;
    in.seekg(-1, std::ios::end);
    char c = '\n';
    in.get(c);
    return c != '\n';
}

bool write_all(std::FILE* f, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
}

} // namespace

SnoWrite sno_append(const std::string& file, std::string_view line) {
    std::FILE* f = std::fopen(file.c_str(), "ab");
    if (!f) return SnoWrite::OpenFailed;
    const bool ok_seek = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok_seek ? std::ftell(f) : -1;
    bool ok = !ends_inside_a_line(file) || write_all(f, "\r\n");
    ok = ok && write_all(f, line);
    ok = std::fclose(f) == 0 && ok;
    if (ok) return SnoWrite::Ok;
    // A half-written line would be read as the last address logged.
    if (size >= 0) {
        std::error_code ignored;
        std::filesystem::resize_file(file, static_cast<uintmax_t>(size), ignored);
    }
    return SnoWrite::WriteFailed;
}

} // namespace selvane
