#pragma once

// What a simulated bus is made of: the adapters the driver lists, how the line
// behaves, which driver calls fail, and the nodes with their registers and
// readings. Tests fill it directly; the program reads it from a bus file, a
// JSON text where strings are hexadecimal and numbers decimal:
//
//   {"adapters": ["Seriell-ZX", {"description": "FT232R USB UART", "serial": "A1",
//                                 "path": "1-1.4"}],
//    "line": "ok", "bit_error_rate": 0.0, "seed": 1,
//    "fail": ["FT_SetLatencyTimer", "FT_ListDevices@1"], "latency_ms": 2, "pace": 0,
//    "nodes": [{"adr": "1234", "type": "0100", "pos": 5, "descr": "Tank 1",
//               "coeff": "FF FF 00 10", "raw": ["D0 84", "D1 84"],
//               "silent_after": 12, "registers": {"1082": "07"}}],
//    "unplugged": [[60000, 90000]]}
//
// Every key is optional; the defaults are those of the structures below.

#include "link/port.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace selvane::sim {

enum class LineMode {
    Ok,     // echoes show what the line did
    NoEcho, // nothing comes back and the nodes see nothing (adapter cut off the bus)
    Low,    // the line is held low: every echo is 0x00
};

// A driver operation that fails: every call of it when call is 0, else only
// its call-th call (1-based, counted from the driver's creation).
struct SimFault {
    std::string op;
    int call = 0;
};

struct SimNodeConfig {
    uint16_t adr = 0xFFFF;
    uint16_t type = 0xFFFF;
    std::optional<int16_t> pos; // unset: both position registers read 0xFF
    std::string descr;          // Windows-1252 bytes, at most 16
    std::vector<uint8_t> coeff; // coefficient bytes from index 0, at most 64
    // One entry per measurement, at most 8 bytes each; triggers step through them.
    std::vector<std::vector<uint8_t>> raw;
    // The node answers this many telegrams addressed to it, then falls silent.
    std::optional<int> silent_after;
    // Single registers set last, over everything the fields above put there.
    std::map<uint16_t, uint8_t> registers;
};

struct SimBusConfig {
    std::vector<AdapterInfo> adapters{{"Seriell-ZX"}};
    LineMode line = LineMode::Ok;
    double bit_error_rate = 0.0; // chance per character that the host's echo is misread
    uint32_t seed = 1;
    std::vector<SimFault> fail;
    uint8_t latency_ms = 16; // the chip's factory latency timer
    // 0: virtual time as fast as possible; 1.0: real time; 0.1: ten times faster.
    double pace = 0.0;
    std::vector<SimNodeConfig> nodes;
    // Spans of process clock time, in ms from the start, while the adapter
    // is unplugged: it is not listed, cannot be opened, and a handle opened
    // before stays dead, as after a real unplug.
    std::vector<std::pair<int64_t, int64_t>> unplugged_ms;
};

constexpr size_t SIM_MAX_NODES = 64;
// Above this the simulation would crawl a hundred times slower than the hardware.
constexpr double SIM_MAX_PACE = 100.0;

// A bus file that cannot be used; the message names the file and the fault.
class SimConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole file is read and checked before anything is built from it: a
// fault anywhere refuses the whole file with a SimConfigError.
SimBusConfig load_sim_config(const std::string& path);
// name stands for the file in messages.
SimBusConfig parse_sim_config(std::string_view text, const std::string& name);

} // namespace selvane::sim
