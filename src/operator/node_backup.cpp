#include "operator/node_backup.h"
#include "diag/text_format.h"

#include "diag/cp1252.h"
#include "engine/sensor_types.h"
#include "operator/bus_identity.h"
#include "operator/node_json.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace selvane {

namespace {

using nlohmann::ordered_json;

// "48 61 6C" into bytes; nothing for anything else.
std::optional<std::vector<uint8_t>> hex_to_bytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        if (word.size() != 2 || !isxdigit(static_cast<unsigned char>(word[0])) ||
            !isxdigit(static_cast<unsigned char>(word[1])))
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

struct BadField {
    std::string what;
};

const ordered_json& field(const ordered_json& j, const char* key) {
    if (!j.is_object() || !j.contains(key)) throw BadField{std::string("no '") + key + "'"};
    return j.at(key);
}

long int_field(const ordered_json& j, const char* key, long lo, long hi) {
    const ordered_json& v = field(j, key);
    if (!v.is_number_integer() || v.get<long>() < lo || v.get<long>() > hi)
        throw BadField{std::string("'") + key + "' out of range"};
    return v.get<long>();
}

std::string string_field(const ordered_json& j, const char* key) {
    const ordered_json& v = field(j, key);
    if (!v.is_string()) throw BadField{std::string("'") + key + "' is not a text"};
    return v.get<std::string>();
}

std::vector<uint8_t> bytes_field(const ordered_json& j, const char* key) {
    auto bytes = hex_to_bytes(string_field(j, key));
    if (!bytes) throw BadField{std::string("'") + key + "' is not hexadecimal bytes"};
    return *bytes;
}

int adr_field(const ordered_json& j) {
    const std::string text = string_field(j, "adr");
    size_t end = 0;
    unsigned long adr = 0;
    try {
        adr = std::stoul(text, &end, 16);
    } catch (const std::exception&) {
        end = 0;
    }
    if (text.size() != 4 || end != 4 || adr > 0xFFFF)
        throw BadField{"'adr' is not a four-digit hexadecimal address"};
    return static_cast<int>(adr);
}

BackupNode node_from_json(const ordered_json& j) {
    BackupNode n;
    n.adr = adr_field(j);
    n.typ = static_cast<int>(int_field(j, "type", 0, 0xFFFF));
    n.pos = static_cast<int>(int_field(j, "pos", -32768, 32767));
    const std::vector<uint8_t> raw = bytes_field(j, "descr_cp1252");
    n.descr.assign(raw.begin(), raw.end());
    if (n.descr.size() > BK_DESCR_LEN || n.descr.find('\0') != std::string::npos)
        throw BadField{"'descr_cp1252' is not a description of at most 16 characters"};
    if (cp1252_to_utf8(n.descr) != string_field(j, "descr"))
        throw BadField{"'descr' differs from 'descr_cp1252'"};
    n.coeff = bytes_field(j, "coeff");
    const size_t count = static_cast<size_t>(sensor_types[find_type_index(n.typ)].coeff_count);
    if (n.coeff.size() != count)
        throw BadField{"'coeff' has " + std::to_string(n.coeff.size()) + " bytes, type " +
                       std::to_string(n.typ) + " keeps " + std::to_string(count)};
    return n;
}

NodeBackup backup_from_json(const ordered_json& j) {
    if (!j.is_object() || !j.contains("format") || j["format"] != BACKUP_FORMAT)
        throw BadField{std::string("not a ") + BACKUP_FORMAT + " file"};
    if (int_field(j, "version", 0, 1000000) != BACKUP_VERSION)
        throw BadField{"version " + j["version"].dump() + " is not known"};
    NodeBackup backup;
    backup.time = string_field(j, "time");
    backup.adapter = string_field(j, "adapter");
    if (j.contains("bus")) backup.bus = string_field(j, "bus");
    const ordered_json& nodes = field(j, "nodes");
    if (!nodes.is_array() || nodes.size() > BK_MAX_NODES)
        throw BadField{"'nodes' is not a list of nodes"};
    for (size_t i = 0; i < nodes.size(); ++i) {
        try {
            BackupNode n = node_from_json(nodes[i]);
            if (backup.find(n.adr)) throw BadField{"address " + adr_hex(n.adr) + " comes twice"};
            backup.nodes.push_back(n);
        } catch (const BadField& bad) {
            throw BadField{"node " + std::to_string(i + 1) + ": " + bad.what};
        }
    }
    return backup;
}

} // namespace

const BackupNode* NodeBackup::find(int adr) const {
    for (const BackupNode& n : nodes)
        if (n.adr == adr) return &n;
    return nullptr;
}

NodeBackup backup_from_table(const std::string& adapter, const std::string& time) {
    NodeBackup backup{time, adapter, bus_id(), {}};
    for (int i = 0; i < bk_bustarn.anz_knoten; ++i) {
        const NodeRecord& r = bk_bustarn.knoten[i];
        const int count = sensor_types[r.typ_index].coeff_count;
        backup.nodes.push_back({r.adr, r.typ, r.user_pos, r.user_descr,
                                std::vector<uint8_t>(r.coeff, r.coeff + count),
                                node_reading(r, i)});
    }
    return backup;
}

std::string backup_to_text(const NodeBackup& backup) {
    ordered_json nodes = ordered_json::array();
    for (const BackupNode& n : backup.nodes) {
        const int row = find_type_index(n.typ);
        ordered_json node = {
            {"adr", adr_hex(n.adr)},
            {"type", n.typ},
            {"type_name", row ? ordered_json(sensor_types[row].name) : ordered_json()},
            {"pos", n.pos},
            {"descr", cp1252_to_utf8(n.descr)},
            {"descr_cp1252",
             hex_bytes(reinterpret_cast<const uint8_t*>(n.descr.data()), n.descr.size())},
            {"coeff", hex_bytes(n.coeff.data(), n.coeff.size())},
        };
        if (n.reading) {
            const ordered_json reading = reading_json(*n.reading);
            for (const auto& [key, value] : reading.items()) node[key] = value;
        }
        nodes.push_back(node);
    }
    ordered_json j = {{"format", BACKUP_FORMAT}, {"version", BACKUP_VERSION},
                      {"time", backup.time},     {"adapter", backup.adapter},
                      {"bus", backup.bus},       {"nodes", nodes}};
    return j.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

std::optional<NodeBackup> backup_from_text(const std::string& text, std::string& error) {
    try {
        return backup_from_json(ordered_json::parse(text));
    } catch (const ordered_json::exception& e) {
        error = std::string("not a ") + BACKUP_FORMAT + " file: " + e.what();
    } catch (const BadField& bad) {
        error = bad.what;
    }
    return std::nullopt;
}

bool write_backup_file(const std::string& path, const NodeBackup& backup, std::string& error) {
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << backup_to_text(backup);
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            error = "cannot write '" + path + "'";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

std::optional<NodeBackup> read_backup_file(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read '" + path + "'";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto backup = backup_from_text(text.str(), error);
    if (!backup) error = "'" + path + "': " + error;
    return backup;
}

} // namespace selvane
