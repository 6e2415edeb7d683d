// Commands on the bus layer: they run on the calling thread while the
// engine's worker is idle.

#include "app/cli/cli_command_support.h"

#include "bus/bus_bits.h"
#include "bus/bus_telegrams.h"
#include "diag/cp1252.h"
#include "link/ftdi_link.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace selvane::cli {

namespace {

Outcome number(int result, bool ok) {
    return {std::to_string(result), ok, result};
}

// "Seriell-ZX serial=A1 path=1-1.4.2"; what is unknown is left out.
std::string adapter_entry(const AdapterInfo& a) {
    std::string entry = cp1252_to_utf8(a.description);
    if (!a.serial.empty()) entry += " serial=" + cp1252_to_utf8(a.serial);
    if (!a.path.empty()) entry += " path=" + a.path;
    return entry;
}

nlohmann::ordered_json adapter_json(const AdapterInfo& a) {
    return {{"description", cp1252_to_utf8(a.description)},
            {"serial", cp1252_to_utf8(a.serial)},
            {"path", a.path}};
}

// The adapters of each description the link looks for, then those of any
// other description (which only usb:serial= and usb:path= open).
Outcome run_list(const CommandCall&) {
    std::vector<AdapterInfo> all;
    const bool ok = ftdi_list_adapters(all) >= 0;
    std::string line;
    nlohmann::ordered_json adapters = nlohmann::ordered_json::array();
    std::vector<bool> shown(all.size(), false);
    auto group = [&](const char* name, const std::function<bool(const AdapterInfo&)>& in) {
        std::string names;
        nlohmann::ordered_json found = nlohmann::ordered_json::array();
        int count = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            if (shown[i] || !in(all[i])) continue;
            shown[i] = true;
            names += (names.empty() ? "" : ", ") + adapter_entry(all[i]);
            found.push_back(cp1252_to_utf8(all[i].description));
            ++count;
        }
        if (!ok) count = -1;
        line += (line.empty() ? "" : "; ") + std::string(name) + " " + std::to_string(count) +
                " [" + names + "]";
        return std::pair(count, found);
    };
    for (const char* prefix : {FTDI_DESC_ADAPTER, FTDI_DESC_COMPATIBLE}) {
        auto [count, found] =
            group(("'" + std::string(prefix) + "'").c_str(),
                  [&](const AdapterInfo& a) { return ftdi_desc_matches(a.description, prefix); });
        adapters.push_back({{"description", prefix}, {"count", count}, {"found", found}});
    }
    if (std::find(shown.begin(), shown.end(), false) != shown.end())
        group("other", [](const AdapterInfo&) { return true; });
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    for (const AdapterInfo& a : all) devices.push_back(adapter_json(a));
    Outcome outcome{line, ok};
    outcome.fields["adapters"] = adapters;
    outcome.fields["devices"] = devices;
    return outcome;
}

Outcome run_read(const CommandCall& c) {
    const Args& a = c.args;
    uint8_t buf[8] = {};
    int result = bus_read(static_cast<int16_t>(a[0]), static_cast<int>(a[1]), buf);
    const int length = bus_read_length(static_cast<int>(a[1]));
    Outcome outcome{std::to_string(result) + " " + hex_bytes(buf, length), result == 0, result};
    outcome.fields["bytes"] = hex_bytes(buf, length);
    return outcome;
}

int16_t s16(long v) {
    return static_cast<int16_t>(v);
}

} // namespace

const std::vector<CommandDef>& bus_commands() {
    static const std::vector<CommandDef> table = {
        {"list", {}, "list", run_list},
        {"reset",
         {},
         "reset",
         [](const CommandCall&) {
             int r = bus_reset();
             return number(r, r >= 0);
         }},
        {"search",
         {Arg::Hex16, Arg::Hex16},
         "search LO HI",
         [](const CommandCall& c) {
             int r = bus_search(0, s16(c.args[0]), s16(c.args[1]));
             return number(r, r >= 0);
         }},
        {"read-reg",
         {Arg::Hex16, Arg::Hex16},
         "read-reg ADR REG",
         [](const CommandCall& c) {
             int r = bus_read_reg(s16(c.args[0]), s16(c.args[1]));
             Outcome outcome = number(r, r >= 0);
             outcome.fields["value"] =
                 r >= 0 ? nlohmann::ordered_json(r) : nlohmann::ordered_json();
             return outcome;
         }},
        {"write-reg",
         {Arg::Hex16, Arg::Hex16, Arg::Hex8},
         "write-reg ADR REG VAL",
         [](const CommandCall& c) {
             const Args& a = c.args;
             int r = bus_write_reg(s16(a[0]), s16(a[1]), static_cast<int>(a[2]));
             return number(r, r == 0);
         }},
        {"read", {Arg::Hex16, Arg::ReadKind}, "read ADR KIND", run_read},
        {"trigger",
         {Arg::Hex16, Arg::TriggerKind, Arg::Signed, Arg::Millis},
         "trigger ADR KIND VALUE MS",
         [](const CommandCall& c) {
             const Args& a = c.args;
             int r = bus_trigger(s16(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]),
                                 static_cast<int>(a[3]));
             return number(r, true);
         }},
    };
    return table;
}

} // namespace selvane::cli
