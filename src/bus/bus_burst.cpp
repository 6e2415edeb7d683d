#include "bus/bus_burst.h"

#include "bus/bus_bits.h"
#include "diag/report.h"
#include "link/ftdi_link.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace selvane {

namespace {

constexpr int BATCH_MAX_CHARS = 8 * BusStretch::MAX_BYTES + 8;
static_assert(BATCH_MAX_CHARS <= FTDI_RX_SIZE, "a batch's echoes fit one receive");

bool burst_on = false;

// The open batch (worker thread only, like bus_crc).
struct Batch {
    bool open = false;
    bool write_failed = false;
    uint8_t chars[BATCH_MAX_CHARS] = {};
    uint8_t echoes[BATCH_MAX_CHARS] = {};
    int count = 0;  // characters sent
    int echoed = 0; // echoes that came back, for the first characters
    int next = 0;   // the character bus_bit takes next
} batch;

// Sends the batch's characters and collects their echoes: echoes arrive in
// the order their characters were sent, so a missing one is the loss of that
// character and of every one after it, as a link without echo shows it.
void exchange_all() {
    ftdi_rx_begin(batch.count);
    if (ftdi_write(batch.chars, batch.count) != 0) {
        batch.write_failed = true;
        return;
    }
    // Each wait takes what has arrived; one that brings nothing within its
    // 50 ms ends the collection.
    while (batch.echoed < batch.count) {
        int got = ftdi_receive(batch.echoes + batch.echoed, batch.count - batch.echoed);
        if (got <= 0) break;
        batch.echoed = std::min(batch.count, batch.echoed + got);
    }
}

void trace(int index) {
    const BusTraceHook& hook = bus_trace_hook();
    if (!hook) return;
    bool echoed = !batch.write_failed && index < batch.echoed;
    hook(batch.chars[index], echoed ? batch.echoes[index] : -1);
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

void BusStretch::add_byte(uint8_t byte) {
    ERR_ASSERT(count_ < MAX_BYTES);
    bytes_[count_++] = byte;
}

BusBatch::BusBatch(const BusStretch& stretch) {
    if (!burst_on) return;
    ERR_ASSERT(!batch.open);
    ERR_ASSERT(stretch.char_count() <= BATCH_MAX_CHARS);
    batch = Batch{};
    for (int b = 0; b < stretch.byte_count(); ++b)
        for (int i = 7; i >= 0; --i)
            batch.chars[batch.count++] =
                ((stretch.byte(b) >> i) & 1) ? BUS_CHAR_ONE : BUS_CHAR_ZERO;
    for (int s = 0; s < stretch.slots(); ++s) batch.chars[batch.count++] = BUS_CHAR_ONE;
    exchange_all();
    batch.open = true;
}

BusBatch::~BusBatch() {
    batch.open = false;
}

bool bus_burst_take(int& result) {
    if (!batch.open) return false;
    ERR_ASSERT(batch.next < batch.count);
    int index = batch.next++;
    trace(index);
    if (batch.write_failed) {
        result = -2;
    } else if (index >= batch.echoed) {
        result = -1;
    } else {
        result = batch.echoes[index] > BUS_ECHO_THRESHOLD ? 1 : 0;
    }
    return true;
}

void bus_burst_skip(int count) {
    if (!batch.open) return;
    for (int i = 0; i < count && batch.next < batch.count; ++i) trace(batch.next++);
}

} // namespace selvane
