#include "sim/sim_config.h"

#include "diag/cp1252.h"
#include "sim/sim_faults.h"
#include "sim/sim_json_fields.h"
#include "sim/sim_registers.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace selvane::sim {

using nlohmann::json;

namespace {

const json* find(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

LineMode read_line_mode(const JsonFields& in, const json& v, const std::string& path) {
    std::string mode = in.string(v, path);
    if (mode == "ok") return LineMode::Ok;
    if (mode == "no-echo") return LineMode::NoEcho;
    if (mode == "low") return LineMode::Low;
    in.fault(path, v.dump() + " is not a line mode (ok, no-echo, low)");
}

// At most 63 characters, as a USB string the vendor's driver reports.
std::string usb_string(const JsonFields& in, const json& v, const std::string& path,
                       const char* what) {
    std::string text = in.string(v, path);
    if (text.size() > 63) in.fault(path, std::string(what) + " has at most 63 characters");
    return text;
}

// "Seriell-ZX", or {"description": "Seriell-ZX", "serial": "A1", "path": "1-1.4"}.
AdapterInfo read_adapter(const JsonFields& in, const json& v, const std::string& path) {
    if (!v.is_object()) return {usb_string(in, v, path, "a description")};
    in.expect_keys(v, path, {"description", "serial", "path"});
    AdapterInfo adapter;
    auto at = [&](const char* key) { return member_path(path, key); };
    if (auto* f = find(v, "description"))
        adapter.description = usb_string(in, *f, at("description"), "a description");
    if (auto* f = find(v, "serial"))
        adapter.serial = usb_string(in, *f, at("serial"), "a serial number");
    if (auto* f = find(v, "path")) adapter.path = usb_string(in, *f, at("path"), "a path");
    return adapter;
}

std::vector<AdapterInfo> read_adapters(const JsonFields& in, const json& v,
                                       const std::string& path) {
    in.expect_array(v, path, SIZE_MAX);
    std::vector<AdapterInfo> adapters;
    for (size_t i = 0; i < v.size(); ++i)
        adapters.push_back(read_adapter(in, v[i], element_path(path, i)));
    return adapters;
}

// "FT_Write" fails every call, "FT_Write@3" only the third.
SimFault read_fault(const JsonFields& in, const json& v, const std::string& path) {
    std::string text = in.string(v, path);
    SimFault fault{text.substr(0, text.find('@')), 0};
    if (fault.op == "FT_SetEventNotification")
        in.fault(path, "FT_SetEventNotification is no longer a fault point: the adapter port "
                       "reads with a time-out and needs no receive event");
    if (!driver_op_named(fault.op))
        in.fault(path, json(fault.op).dump() + " is not a driver operation");
    if (fault.op.size() == text.size()) return fault;
    std::string_view number = std::string_view(text).substr(fault.op.size() + 1);
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), fault.call);
    if (ec != std::errc() || end != number.data() + number.size() || number.empty() ||
        fault.call < 1)
        in.fault(path, v.dump() + ": the call number after '@' must be a decimal number from 1");
    return fault;
}

std::vector<SimFault> read_faults(const JsonFields& in, const json& v, const std::string& path) {
    in.expect_array(v, path, SIZE_MAX);
    std::vector<SimFault> faults;
    for (size_t i = 0; i < v.size(); ++i)
        faults.push_back(read_fault(in, v[i], element_path(path, i)));
    return faults;
}

std::string read_descr(const JsonFields& in, const json& v, const std::string& path) {
    std::string descr = utf8_to_cp1252(in.string(v, path));
    if (descr.size() > DESCR_SIZE)
        in.fault(path,
                 v.dump() + " has " + std::to_string(descr.size()) + " characters, at most 16 fit");
    for (char c : descr) {
        auto byte = static_cast<unsigned char>(c);
        // Such a byte would end the text early when the description is read.
        if (byte < 32 || byte == 255)
            in.fault(path, v.dump() + " holds a control character or \"ÿ\"");
    }
    return descr;
}

std::vector<std::vector<uint8_t>> read_raw(const JsonFields& in, const json& v,
                                           const std::string& path) {
    if (!v.is_array()) return {in.hex_bytes(v, path, RAW_SIZE)};
    std::vector<std::vector<uint8_t>> raw;
    for (size_t i = 0; i < v.size(); ++i)
        raw.push_back(in.hex_bytes(v[i], element_path(path, i), RAW_SIZE));
    return raw;
}

std::map<uint16_t, uint8_t> read_registers(const JsonFields& in, const json& v,
                                           const std::string& path) {
    in.expect_object(v, path);
    std::map<uint16_t, uint8_t> registers;
    for (const auto& [key, value] : v.items()) {
        uint16_t reg = 0;
        if (!parse_hex16(key, reg))
            in.fault(path, json(key).dump() + " is not a 16-bit hexadecimal register number");
        std::string p = member_path(path, key);
        auto bytes = in.hex_bytes(value, p, 1);
        if (bytes.size() != 1) in.fault(p, value.dump() + " is not one hexadecimal byte");
        registers[reg] = bytes[0];
    }
    return registers;
}

SimNodeConfig read_node(const JsonFields& in, const json& v, const std::string& path) {
    in.expect_object(v, path);
    in.expect_keys(v, path,
                   {"adr", "type", "pos", "descr", "coeff", "raw", "silent_after", "registers"});
    SimNodeConfig node;
    auto at = [&](const char* key) { return member_path(path, key); };
    if (auto* f = find(v, "adr")) node.adr = in.hex16(*f, at("adr"));
    if (auto* f = find(v, "type")) node.type = in.hex16(*f, at("type"));
    if (auto* f = find(v, "pos"))
        node.pos = static_cast<int16_t>(in.integer(*f, at("pos"), INT16_MIN, INT16_MAX));
    if (auto* f = find(v, "descr")) node.descr = read_descr(in, *f, at("descr"));
    if (auto* f = find(v, "coeff")) node.coeff = in.hex_bytes(*f, at("coeff"), COEFF_SIZE);
    if (auto* f = find(v, "raw")) node.raw = read_raw(in, *f, at("raw"));
    if (auto* f = find(v, "silent_after"))
        node.silent_after = static_cast<int>(in.integer(*f, at("silent_after"), 0, INT_MAX));
    if (auto* f = find(v, "registers")) node.registers = read_registers(in, *f, at("registers"));
    return node;
}

std::vector<SimNodeConfig> read_nodes(const JsonFields& in, const json& v,
                                      const std::string& path) {
    in.expect_array(v, path, SIM_MAX_NODES);
    std::vector<SimNodeConfig> nodes;
    for (size_t i = 0; i < v.size(); ++i)
        nodes.push_back(read_node(in, v[i], element_path(path, i)));
    return nodes;
}

// [[from_ms, to_ms], ...], each span from before its end.
std::vector<std::pair<int64_t, int64_t>> read_unplugged(const JsonFields& in, const json& v,
                                                        const std::string& path) {
    in.expect_array(v, path, 1000);
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string p = element_path(path, i);
        in.expect_array(v[i], p, 2);
        if (v[i].size() != 2) in.fault(p, "is not a span [from_ms, to_ms]");
        const int64_t from = in.integer(v[i][0], element_path(p, 0), 0, INT64_MAX);
        const int64_t to = in.integer(v[i][1], element_path(p, 1), from, INT64_MAX);
        spans.emplace_back(from, to);
    }
    return spans;
}

SimBusConfig read_bus(const JsonFields& in, const json& doc) {
    in.expect_object(doc, "");
    in.expect_keys(doc, "",
                   {"adapters", "line", "bit_error_rate", "seed", "fail", "latency_ms", "pace",
                    "nodes", "unplugged"});
    SimBusConfig config;
    if (auto* f = find(doc, "adapters")) config.adapters = read_adapters(in, *f, "adapters");
    if (auto* f = find(doc, "line")) config.line = read_line_mode(in, *f, "line");
    if (auto* f = find(doc, "bit_error_rate"))
        config.bit_error_rate = in.number(*f, "bit_error_rate", 0.0, 1.0);
    if (auto* f = find(doc, "seed"))
        config.seed = static_cast<uint32_t>(in.integer(*f, "seed", 0, UINT32_MAX));
    if (auto* f = find(doc, "fail")) config.fail = read_faults(in, *f, "fail");
    if (auto* f = find(doc, "latency_ms"))
        config.latency_ms = static_cast<uint8_t>(in.integer(*f, "latency_ms", 0, 255));
    if (auto* f = find(doc, "pace")) config.pace = in.number(*f, "pace", 0.0, SIM_MAX_PACE);
    if (auto* f = find(doc, "nodes")) config.nodes = read_nodes(in, *f, "nodes");
    if (auto* f = find(doc, "unplugged")) config.unplugged_ms = read_unplugged(in, *f, "unplugged");
    return config;
}

// nlohmann prefixes its messages with an exception tag the operator has no use for.
std::string without_tag(const char* what) {
    std::string text = what;
    if (!text.empty() && text[0] == '[') {
        size_t end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

} // namespace

SimBusConfig parse_sim_config(std::string_view text, const std::string& name) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        // Not only syntax: a number beyond the double range ends the parse too.
        throw SimConfigError(name + ": " + without_tag(e.what()));
    }
    try {
        return read_bus(JsonFields(name), doc);
    } catch (const json::exception& e) {
        // The readers check every type first; this only keeps a slip from
        // escaping as something other than a refused file.
        throw SimConfigError(name + ": " + without_tag(e.what()));
    }
}

SimBusConfig load_sim_config(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw SimConfigError(path + ": cannot read the file (it is a directory)");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw SimConfigError(path + ": cannot read the file (" + std::strerror(errno) + ")");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw SimConfigError(path + ": cannot read the file");
    return parse_sim_config(text, path);
}

} // namespace selvane::sim
