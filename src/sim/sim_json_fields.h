#pragma once

// Reading the fields of a bus file with messages that name the file, the
// field and what is wrong with it. Every reader checks the JSON type first,
// so nothing in a file can make the JSON library throw.

#include "sim/sim_config.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace selvane::sim {

// "nodes" + "adr" -> "nodes.adr"; a top-level key stands alone.
std::string member_path(const std::string& path, std::string_view key);
// "nodes" + 2 -> "nodes[2]"
std::string element_path(const std::string& path, size_t index);

class JsonFields {
  public:
    explicit JsonFields(std::string file_name) : file_name_(std::move(file_name)) {}

    // Throws SimConfigError "file: path: what" ("file: what" at the top).
    [[noreturn]] void fault(const std::string& path, const std::string& what) const;

    void expect_object(const nlohmann::json& v, const std::string& path) const;
    void expect_array(const nlohmann::json& v, const std::string& path, size_t max_size) const;
    // Refuses keys outside known, which catches misspelt field names.
    void expect_keys(const nlohmann::json& object, const std::string& path,
                     std::initializer_list<std::string_view> known) const;

    std::string string(const nlohmann::json& v, const std::string& path) const;
    int64_t integer(const nlohmann::json& v, const std::string& path, int64_t lo, int64_t hi) const;
    double number(const nlohmann::json& v, const std::string& path, double lo, double hi) const;
    // Exactly 1 to 4 hexadecimal digits.
    uint16_t hex16(const nlohmann::json& v, const std::string& path) const;
    // Blank-separated bytes of one or two hexadecimal digits each.
    std::vector<uint8_t> hex_bytes(const nlohmann::json& v, const std::string& path,
                                   size_t max_count) const;

  private:
    void expect_type(bool ok, const nlohmann::json& v, const std::string& path,
                     const char* wanted) const;

    std::string file_name_;
};

// The text as a 16-bit hexadecimal value of 1 to 4 digits, or false.
bool parse_hex16(std::string_view text, uint16_t& value);

} // namespace selvane::sim
