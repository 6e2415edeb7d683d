#include "bus/bus_bits.h"

#include "bus/bus_burst.h"
#include "link/ftdi_link.h"

#include <cstdio>

namespace selvane {

namespace {
BusTraceHook trace_hook;
}

void bus_set_trace(BusTraceHook hook) {
    trace_hook = std::move(hook);
}

const BusTraceHook& bus_trace_hook() {
    return trace_hook;
}

int bus_bit(int bit) {
    uint8_t ch = bit ? BUS_CHAR_ONE : BUS_CHAR_ZERO;
    int batched = 0;
    if (bus_burst_take(batched)) return batched;
    ftdi_rx_begin(1);
    if (ftdi_write(&ch, 1) != 0) {
        if (trace_hook) trace_hook(ch, -1);
        return -2;
    }
    uint8_t received = 0;
    int echo = ftdi_receive(&received, 1) > 0 ? received : -1;
    if (trace_hook) trace_hook(ch, echo);
    if (echo < 0) return -1;
    return echo > BUS_ECHO_THRESHOLD ? 1 : 0;
}

int bus_byte(int value) {
    int result = 0;
    for (int i = 7; i >= 0; --i) {
        int bit = bus_bit((value >> i) & 1);
        if (bit < 0) {
            bus_burst_skip(i);
            std::puts("BUSFEHLER beim Senden!");
            std::fflush(stdout);
            return bit;
        }
        result = (result << 1) + bit;
    }
    return result;
}

int bus_reset() {
    BusStretch idle;
    for (int i = 0; i < BUS_IDLE_BYTES; ++i) idle.add_byte(0xFF);
    BusBatch batch(idle);
    int result = 0;
    for (int i = 0; i < idle.byte_count(); ++i) {
        result = bus_byte(idle.byte(i));
        if (result < 0) break;
    }
    return result;
}

} // namespace selvane
