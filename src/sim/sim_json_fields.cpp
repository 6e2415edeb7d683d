#include "sim/sim_json_fields.h"

#include <charconv>
#include <cmath>

namespace selvane::sim {

using nlohmann::json;

namespace {

std::string with_article(const json& v) {
    switch (v.type()) {
    case json::value_t::object: return "an object";
    case json::value_t::array: return "an array";
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    default: return "a number";
    }
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool parse_hex_byte(std::string_view token, uint8_t& value) {
    if (token.empty() || token.size() > 2) return false;
    for (char c : token)
        if (!is_hex_digit(c)) return false;
    std::from_chars(token.data(), token.data() + token.size(), value, 16);
    return true;
}

// Splits at blanks; false when a token is not a hexadecimal byte.
bool parse_hex_byte_list(std::string_view text, std::vector<uint8_t>& bytes) {
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = text.find_first_of(" \t", i);
        if (end == std::string_view::npos) end = text.size();
        uint8_t byte = 0;
        if (!parse_hex_byte(text.substr(i, end - i), byte)) return false;
        bytes.push_back(byte);
        i = end;
    }
    return true;
}

} // namespace

bool parse_hex16(std::string_view text, uint16_t& value) {
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (!is_hex_digit(c)) return false;
    std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return true;
}

std::string member_path(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string element_path(const std::string& path, size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

void JsonFields::fault(const std::string& path, const std::string& what) const {
    throw SimConfigError(file_name_ + ": " + (path.empty() ? "" : path + ": ") + what);
}

void JsonFields::expect_type(bool ok, const json& v, const std::string& path,
                             const char* wanted) const {
    if (!ok) fault(path, std::string("expected ") + wanted + ", found " + with_article(v));
}

void JsonFields::expect_object(const json& v, const std::string& path) const {
    expect_type(v.is_object(), v, path, "an object");
}

void JsonFields::expect_array(const json& v, const std::string& path, size_t max_size) const {
    expect_type(v.is_array(), v, path, "an array");
    if (v.size() > max_size)
        fault(path, "holds " + std::to_string(v.size()) + " entries, at most " +
                        std::to_string(max_size) + " are allowed");
}

void JsonFields::expect_keys(const json& object, const std::string& path,
                             std::initializer_list<std::string_view> known) const {
    for (const auto& [key, value] : object.items()) {
        bool found = false;
        for (auto k : known) found = found || k == key;
        if (found) continue;
        std::string list;
        for (auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
        fault(path, "unknown key \"" + key + "\" (known keys: " + list + ")");
    }
}

std::string JsonFields::string(const json& v, const std::string& path) const {
    expect_type(v.is_string(), v, path, "a string");
    return v.get<std::string>();
}

int64_t JsonFields::integer(const json& v, const std::string& path, int64_t lo, int64_t hi) const {
    expect_type(v.is_number_integer(), v, path, "an integer");
    bool in_range = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(hi)
                                           : v.get<int64_t>() >= lo && v.get<int64_t>() <= hi;
    if (!in_range)
        fault(path, v.dump() + " is out of range (" + std::to_string(lo) + " to " +
                        std::to_string(hi) + ")");
    return v.is_number_unsigned() ? static_cast<int64_t>(v.get<uint64_t>()) : v.get<int64_t>();
}

double JsonFields::number(const json& v, const std::string& path, double lo, double hi) const {
    expect_type(v.is_number(), v, path, "a number");
    double d = v.get<double>();
    if (!(d >= lo && d <= hi))
        fault(path,
              v.dump() + " is out of range (" + json(lo).dump() + " to " + json(hi).dump() + ")");
    return d;
}

uint16_t JsonFields::hex16(const json& v, const std::string& path) const {
    uint16_t value = 0;
    if (!parse_hex16(string(v, path), value))
        fault(path, v.dump() + " is not a 16-bit hexadecimal value");
    return value;
}

std::vector<uint8_t> JsonFields::hex_bytes(const json& v, const std::string& path,
                                           size_t max_count) const {
    std::vector<uint8_t> bytes;
    if (!parse_hex_byte_list(string(v, path), bytes))
        fault(path, v.dump() + " is not a list of blank-separated hexadecimal bytes");
    if (bytes.size() > max_count)
        fault(path, "holds " + std::to_string(bytes.size()) + " bytes, at most " +
                        std::to_string(max_count) + " fit");
    return bytes;
}

} // namespace selvane::sim
