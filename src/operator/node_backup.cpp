#include "operator/node_backup.h"
#include "diag/text_format.h"

#include "diag/cp1252.h"
#include "engine/sensor_types.h"
#include "operator/bus_identity.h"
#include "operator/file_writes.h"
#include "operator/node_json.h"
#include "operator/own_file.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sstream>
#include <sys/stat.h>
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

// An unsigned number is taken as one: 18446744073709551615 is no -1.
long int_field(const ordered_json& j, const char* key, long lo, long hi) {
    const ordered_json& v = field(j, key);
    long value = 0;
    bool fits = false;
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        fits = u <= static_cast<uint64_t>(std::numeric_limits<long>::max());
        value = static_cast<long>(u);
    } else if (v.is_number_integer()) {
        value = v.get<long>();
        fits = true;
    }
    if (!fits || value < lo || value > hi)
        throw BadField{std::string("'") + key + "' out of range"};
    return value;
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
    // A node ends its description at a control character or FF: it would
    // read back shorter than restored.
    for (char ch : n.descr) {
        const auto byte = static_cast<uint8_t>(ch);
        if (byte < 0x20 || byte == 0xFF)
            throw BadField{"'descr_cp1252' holds the byte " + hex_bytes(&byte, 1) +
                           ", which a node cannot keep in a description"};
    }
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

namespace {

// No object of a backup has more keys, and none lies deeper.
constexpr int MAX_KEYS = 64;
constexpr int MAX_DEPTH = 8;
// How often the parse asks whether to stop.
constexpr unsigned STOP_EVERY = 4096;

struct Stopped {};

// Looks at the text's structure before it is built into values: an object
// with more keys than a backup has, or nesting deeper, is refused as soon as
// it is seen, so a file of countless keys costs no more than reading it
// (building an object key by key is slow when it has thousands). Asks stop
// now and then.
class BackupShape final : public nlohmann::json_sax<ordered_json> {
  public:
    explicit BackupShape(const std::function<bool()>& stop) : stop_(stop) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override {
        keys_.push_back(0);
        return nest();
    }
    bool key(string_t&) override {
        if (++keys_.back() > MAX_KEYS)
            throw BadField{"not a backup: an object with more than " + std::to_string(MAX_KEYS) +
                           " keys"};
        return value();
    }
    bool end_object() override {
        keys_.pop_back();
        --depth_;
        return value();
    }
    bool start_array(std::size_t) override { return nest(); }
    bool end_array() override {
        --depth_;
        return value();
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        throw BadField{std::string("not a ") + BACKUP_FORMAT + " file: " + e.what()};
    }

  private:
    bool value() {
        if (stop_ && ++events_ % STOP_EVERY == 0 && stop_()) throw Stopped{};
        return true;
    }
    bool nest() {
        if (++depth_ > MAX_DEPTH) throw BadField{"not a backup: nested too deeply"};
        return value();
    }

    const std::function<bool()>& stop_;
    std::vector<int> keys_;
    int depth_ = 0;
    unsigned events_ = 0;
};

ordered_json parse_backup_json(const std::string& text, const std::function<bool()>& stop) {
    BackupShape shape(stop);
    ordered_json::sax_parse(text, &shape);
    return ordered_json::parse(text);
}

} // namespace

std::optional<NodeBackup> backup_from_text(const std::string& text, std::string& error,
                                           const std::function<bool()>& stop) {
    try {
        return backup_from_json(parse_backup_json(text, stop));
    } catch (const ordered_json::exception& e) {
        error = std::string("not a ") + BACKUP_FORMAT + " file: " + e.what();
    } catch (const BadField& bad) {
        error = bad.what;
    } catch (const Stopped&) {
        error = "interrupted";
    }
    return std::nullopt;
}

bool backup_is_ours(std::string_view head) {
    auto skip_blanks = [&] {
        while (!head.empty() && std::isspace(static_cast<unsigned char>(head.front())))
            head.remove_prefix(1);
    };
    auto take = [&](std::string_view word) {
        skip_blanks();
        if (!head.starts_with(word)) return false;
        head.remove_prefix(word.size());
        return true;
    };
    return take("{") && take("\"format\"") && take(":") &&
           take("\"" + std::string(BACKUP_FORMAT) + "\"");
}

bool write_backup_file(const std::string& path, const NodeBackup& backup, std::string& error) {
    switch (existing_file(path, backup_is_ours)) {
    case ExistingFile::Missing:
    case ExistingFile::Empty:
    case ExistingFile::Ours: break;
    case ExistingFile::Foreign:
        error = "'" + path + "' is not a Selvane node backup: it is left as it is";
        return false;
    case ExistingFile::NotRegular:
        error = "cannot write '" + path + "': not a regular file";
        return false;
    case ExistingFile::Unreadable:
        error = "cannot write '" + path + "': it cannot be read to see whose it is";
        return false;
    }
    if (const int code = replace_file(path, backup_to_text(backup)); code != 0) {
        error = "cannot write '" + path + "': " + errno_text(code);
        return false;
    }
    return true;
}

std::optional<NodeBackup> read_backup_file(const std::string& path, std::string& error,
                                           const std::function<bool()>& stop) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read '" + path + "': " + errno_text(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::string text;
    int code = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (code == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "cannot read '" + path + "': not a regular file";
        return std::nullopt;
    }
    char buf[65536];
    for (ssize_t n = 1; code == 0 && n > 0;) {
        n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno != EINTR) code = errno;
        if (n > 0) text.append(buf, static_cast<size_t>(n));
        if (stop && stop()) {
            ::close(fd);
            error = "interrupted";
            return std::nullopt;
        }
    }
    ::close(fd);
    if (code != 0) {
        error = "cannot read '" + path + "': " + errno_text(code);
        return std::nullopt;
    }
    auto backup = backup_from_text(text, error, stop);
    if (!backup && error != "interrupted") error = "'" + path + "': " + error;
    return backup;
}

} // namespace selvane
