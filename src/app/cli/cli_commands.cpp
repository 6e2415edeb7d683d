#include "app/cli/cli_commands.h"

#include "bus/bus_bits.h"
#include "bus/bus_telegrams.h"
#include "diag/cp1252.h"
#include "link/ftdi_link.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <sstream>

namespace selvane::cli {

namespace {

enum class Arg {
    Hex16,       // address or register, 0 to FFFF
    Hex8,        // byte value, 0 to FF
    ReadKind,    // 0, 6 or 8
    TriggerKind, // 1 or 5
    Signed,      // any 32-bit decimal
    Millis,      // 0 to 60000
};

using Args = std::vector<long>;

std::string hex_bytes(const uint8_t* bytes, int count) {
    std::string text;
    char hex[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", bytes[i]);
        text += hex;
    }
    return text;
}

struct Outcome {
    std::string line;
    bool ok;
};

Outcome number(int result, bool ok) {
    return {std::to_string(result), ok};
}

Outcome run_list(const Args&) {
    std::string line;
    bool ok = true;
    for (const char* prefix : {FTDI_DESC_ADAPTER, FTDI_DESC_COMPATIBLE}) {
        std::string names;
        char last[FT_DESC_SIZE] = {};
        int count = ftdi_list(prefix, last, [&](const char* desc) {
            names += (names.empty() ? "" : ", ") + cp1252_to_utf8(desc);
        });
        ok = ok && count >= 0;
        line += (line.empty() ? "'" : "; '") + std::string(prefix) + "' " + std::to_string(count) +
                " [" + names + "]";
    }
    return {line, ok};
}

Outcome run_read(const Args& a) {
    uint8_t buf[8] = {};
    int result = bus_read(static_cast<int16_t>(a[0]), static_cast<int>(a[1]), buf);
    return {std::to_string(result) + " " + hex_bytes(buf, bus_read_length(static_cast<int>(a[1]))),
            result == 0};
}

int16_t s16(long v) {
    return static_cast<int16_t>(v);
}

} // namespace

struct CommandDef {
    const char* name;
    std::vector<Arg> args;
    const char* usage;
    std::function<Outcome(const Args&)> run;
};

namespace {

const std::vector<CommandDef>& command_table() {
    static const std::vector<CommandDef> table = {
        {"list", {}, "list", run_list},
        {"reset",
         {},
         "reset",
         [](const Args&) {
             int r = bus_reset();
             return number(r, r >= 0);
         }},
        {"search",
         {Arg::Hex16, Arg::Hex16},
         "search LO HI",
         [](const Args& a) {
             int r = bus_search(0, s16(a[0]), s16(a[1]));
             return number(r, r >= 0);
         }},
        {"read-reg",
         {Arg::Hex16, Arg::Hex16},
         "read-reg ADR REG",
         [](const Args& a) {
             int r = bus_read_reg(s16(a[0]), s16(a[1]));
             return number(r, r >= 0);
         }},
        {"write-reg",
         {Arg::Hex16, Arg::Hex16, Arg::Hex8},
         "write-reg ADR REG VAL",
         [](const Args& a) {
             int r = bus_write_reg(s16(a[0]), s16(a[1]), static_cast<int>(a[2]));
             return number(r, r == 0);
         }},
        {"read", {Arg::Hex16, Arg::ReadKind}, "read ADR KIND", run_read},
        {"trigger",
         {Arg::Hex16, Arg::TriggerKind, Arg::Signed, Arg::Millis},
         "trigger ADR KIND VALUE MS",
         [](const Args& a) {
             int r = bus_trigger(s16(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]),
                                 static_cast<int>(a[3]));
             return number(r, true);
         }},
    };
    return table;
}

std::optional<long> to_number(const std::string& word, int base) {
    long value = 0;
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value, base);
    if (ec != std::errc() || ptr != end || word.empty()) return std::nullopt;
    return value;
}

// Converts one argument word; on a bad one says why in error.
std::optional<long> parse_arg(Arg kind, const std::string& word, std::string& error) {
    auto in_range = [&](std::optional<long> v, long lo, long hi, const char* what) {
        if (v && *v >= lo && *v <= hi) return v;
        error = "'" + word + "' is not " + what;
        return std::optional<long>();
    };
    switch (kind) {
    case Arg::Hex16:
        return in_range(to_number(word, 16), 0, 0xFFFF, "a hexadecimal value 0 to FFFF");
    case Arg::Hex8: return in_range(to_number(word, 16), 0, 0xFF, "a hexadecimal byte 0 to FF");
    case Arg::Millis: return in_range(to_number(word, 10), 0, 60000, "a duration 0 to 60000 ms");
    case Arg::Signed:
        return in_range(to_number(word, 10), INT32_MIN, INT32_MAX, "a decimal number");
    case Arg::ReadKind: {
        auto v = to_number(word, 10);
        if (v && (*v == 0 || *v == 6 || *v == 8)) return v;
        error = "'" + word + "' is not a read kind (0, 6 or 8)";
        return std::nullopt;
    }
    case Arg::TriggerKind: {
        auto v = to_number(word, 10);
        if (v && (*v == 1 || *v == 5)) return v;
        error = "'" + word + "' is not a trigger kind (1 or 5)";
        return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace

std::optional<Command> parse_command(const std::string& line, std::string& error) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) {
        error = "empty command";
        return std::nullopt;
    }
    for (const CommandDef& def : command_table()) {
        if (words[0] != def.name) continue;
        if (words.size() - 1 != def.args.size()) {
            error = std::string("usage: ") + def.usage;
            return std::nullopt;
        }
        Command command{&def, {}, words[0]};
        for (size_t i = 0; i < def.args.size(); ++i) {
            auto value = parse_arg(def.args[i], words[i + 1], error);
            if (!value) {
                error = std::string(def.name) + ": " + error;
                return std::nullopt;
            }
            command.args.push_back(*value);
            command.text += " " + words[i + 1];
        }
        return command;
    }
    error = "unknown command '" + words[0] + "'";
    return std::nullopt;
}

bool run_command(const Command& command, std::ostream& out) {
    Outcome outcome = command.def->run(command.args);
    out << command.text << ": " << outcome.line << std::endl;
    return outcome.ok;
}

std::string command_usage() {
    std::string text;
    for (const CommandDef& def : command_table()) text += std::string("  ") + def.usage + "\n";
    return text;
}

} // namespace selvane::cli
