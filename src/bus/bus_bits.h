#pragma once

// Bus bits as UART characters: a 1 is sent as 0xFE, a 0 as 0xF0; the echo
// shows what the line did, and an echo above 0xF8 reads as 1.

#include <cstdint>
#include <functional>

namespace selvane {

constexpr uint8_t BUS_CHAR_ONE = 0xFE;
constexpr uint8_t BUS_CHAR_ZERO = 0xF0;
constexpr uint8_t BUS_ECHO_THRESHOLD = 0xF8;
constexpr int BUS_IDLE_BYTES = 10;

// 1 or 0 as read back, -1 without echo, -2 when writing failed.
int bus_bit(int bit);
// The eight bits read back (most significant first), or the first failure.
int bus_byte(int value);
// The idle sequence: 80 read slots; the last byte read or the first failure.
int bus_reset();

// Called after every character exchange with the character sent and the
// echo, or -1 when none came (a service technician's view of the bus).
using BusTraceHook = std::function<void(uint8_t sent, int echo)>;
void bus_set_trace(BusTraceHook hook);
const BusTraceHook& bus_trace_hook();

} // namespace selvane
