#include "bus/bus_burst.h"

#include "bus/bus_bits.h"
#include "bus/bus_crc.h"
#include "diag/report.h"
#include "link/ftdi_link.h"

#include <cstdlib>
#include <cstring>

namespace selvane {

namespace {

// A segment's echoes must fit the link's receive buffer. The longest stretch
// is 10 bytes, 80 characters: the idle sequence, a register read with its
// reply, or a measurement reply of 8 data bytes and the CRC.
constexpr int BURST_MAX_CHARS = FTDI_RX_SIZE;

bool burst_on = false;

// The open segment (worker thread only, like bus_crc).
struct Segment {
    bool open = false;
    bool write_failed = false;
    uint8_t chars[BURST_MAX_CHARS] = {};
    int count = 0;  // characters sent
    int echoes = 0; // echoes that came back, for the first characters
    int next = 0;   // the character bus_bit takes next
} segment;

void add_byte(int value) {
    for (int i = 7; i >= 0; --i) {
        ERR_ASSERT(segment.count < BURST_MAX_CHARS);
        segment.chars[segment.count++] = ((value >> i) & 1) ? BUS_CHAR_ONE : BUS_CHAR_ZERO;
    }
}

// Sends the segment's characters and collects their echoes: echoes arrive in
// the order their characters were sent, so a missing one is the loss of that
// character and of every one after it, as a link without echo shows it.
void exchange_all() {
    ftdi_rx_begin(segment.count);
    if (ftdi_write(segment.chars, segment.count) != 0) {
        segment.write_failed = true;
        return;
    }
    // Each wait takes what has arrived; one that brings nothing within its
    // 50 ms ends the collection.
    while (ftdi_link.ftdi_rx_count < segment.count && ftdi_rx_wait() > 0) continue;
    segment.echoes = ftdi_link.ftdi_rx_count;
}

void trace(uint8_t ch, int index) {
    const BusTraceHook& hook = bus_trace_hook();
    if (!hook) return;
    bool echoed = !segment.write_failed && index < segment.echoes;
    hook(ch, echoed ? ftdi_link.ftdi_rx_buf[index] : -1);
}

} // namespace

bool burst_setting_from_env() {
    const char* value = std::getenv(BURST_ENV);
    return value && *value && std::strcmp(value, "0") != 0;
}

void bus_set_burst(bool on) {
    burst_on = on;
}

bool bus_burst() {
    return burst_on;
}

BusSegment::BusSegment(std::initializer_list<uint8_t> request, int reply_bytes, int slots) {
    if (!burst_on) return;
    ERR_ASSERT(!segment.open);
    segment = Segment{};
    uint32_t crc = BUS_CRC_START;
    for (uint8_t byte : request) {
        add_byte(byte);
        crc = crc16_fold(crc, byte);
    }
    if (request.size() > 0) {
        add_byte(crc & 0xFF);
        add_byte((crc >> 8) & 0xFF);
    }
    for (int i = 0; i < reply_bytes; ++i) add_byte(0xFF);
    for (int i = 0; i < slots; ++i) {
        ERR_ASSERT(segment.count < BURST_MAX_CHARS);
        segment.chars[segment.count++] = BUS_CHAR_ONE;
    }
    exchange_all();
    segment.open = true;
}

BusSegment::~BusSegment() {
    segment.open = false;
}

bool bus_burst_take(uint8_t ch, int& result) {
    if (!segment.open) return false;
    // The telegram sends exactly what its segment announced.
    ERR_ASSERT(segment.next < segment.count && segment.chars[segment.next] == ch);
    int index = segment.next++;
    trace(ch, index);
    if (segment.write_failed) {
        result = -2;
    } else if (index >= segment.echoes) {
        result = -1;
    } else {
        result = ftdi_link.ftdi_rx_buf[index] > BUS_ECHO_THRESHOLD ? 1 : 0;
    }
    return true;
}

void bus_burst_skip(int count) {
    if (!segment.open) return;
    for (int i = 0; i < count && segment.next < segment.count; ++i, ++segment.next)
        trace(segment.chars[segment.next], segment.next);
}

} // namespace selvane
