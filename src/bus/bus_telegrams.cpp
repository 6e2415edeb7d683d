// A wrong telegram kind is a programming error reported by the standard
// assertion, in every build.
#undef NDEBUG
#include <cassert>

#include "bus/bus_telegrams.h"

#include "bus/bus_bits.h"
#include "bus/bus_burst.h"
#include "bus/bus_crc.h"
#include "link/clock.h"
#include "link/ftdi_link.h"

namespace selvane {

namespace {

// What happens on the line after a request: a pause, or a pause, a pulse on
// the modem lines and another pause.
struct Gap {
    int pause_ms = 0;
    bool rts = false; // asserted for the pulse
    bool dtr = false;
    int pulse_ms = 0;
    int after_ms = 0;

    bool empty() const { return pause_ms == 0 && !rts && !dtr; }
};

// One telegram, described once: the sender builds its characters from this
// for the bit-by-bit and the batched exchange alike.
struct Telegram {
    uint8_t request[7] = {}; // the kind byte and the fields; the CRC follows
    int length = 0;
    int pause_before_ms = 0;
    Gap gap;             // after the request
    int reply_bytes = 0; // data bytes of a CRC-checked reply, after the gap
    bool slot = false;   // one read slot right after the request

    Telegram& kind(int typ) { return byte(typ); }
    Telegram& byte(int value) {
        request[length++] = static_cast<uint8_t>(value & 0xFF);
        return *this;
    }
    // 16-bit values travel low byte first.
    Telegram& word(int16_t value) { return byte(value & 0xFF).byte((value >> 8) & 0xFF); }
};

// What came back: the read slot, or whether the reply's CRC matched.
struct Answer {
    int slot = 1;
    bool reply_ok = false;
};

void pause(int ms) {
    if (ms != 0) clock().sleep_ms(ms);
}

// The line operations' failures are reported by the link and go no further.
void run_gap(const Gap& g) {
    pause(g.pause_ms);
    if (!g.rts && !g.dtr) return;
    if (g.rts) ftdi_set_rts(0);
    if (g.dtr) ftdi_set_dtr(0);
    clock().sleep_ms(g.pulse_ms);
    if (g.rts) ftdi_set_rts(1);
    if (g.dtr) ftdi_set_dtr(1);
    pause(g.after_ms);
}

// What follows the request on the line: the read slot, or the reply's data
// bytes and CRC, each read by sending 0xFF.
void add_answer(BusStretch& stretch, const Telegram& t) {
    if (t.slot) stretch.add_slot();
    if (t.reply_bytes > 0)
        for (int i = 0; i < t.reply_bytes + 2; ++i) stretch.add_byte(0xFF);
}

// Reads a reply's data bytes and its CRC; true when the CRC matched. A
// failed read slot gives a negative byte, folded as it is: only the CRC
// comparison catches it.
bool receive(uint8_t* buf, int count) {
    bus_crc = BUS_CRC_START;
    for (int i = 0; i < count; ++i) {
        int byte = bus_byte(0xFF);
        bus_crc_add(byte);
        buf[i] = static_cast<uint8_t>(byte);
    }
    int lo = bus_byte(0xFF);
    int hi = bus_byte(0xFF);
    return static_cast<uint32_t>(lo + 256 * hi) == bus_crc;
}

Answer finish(const Telegram& t, uint8_t* reply) {
    Answer answer;
    if (t.slot) answer.slot = bus_bit(1);
    if (t.reply_bytes > 0) answer.reply_ok = receive(reply, t.reply_bytes);
    return answer;
}

// Sends the telegram and reads what follows it. The results of the request's
// bytes are not looked at: a request that failed shows as a missing or wrong
// reply.
Answer send(const Telegram& t, uint8_t* reply = nullptr) {
    pause(t.pause_before_ms);
    BusStretch first;
    bus_crc = BUS_CRC_START;
    for (int i = 0; i < t.length; ++i) {
        first.add_byte(t.request[i]);
        bus_crc_add(t.request[i]);
    }
    first.add_byte(bus_crc & 0xFF);
    first.add_byte((bus_crc >> 8) & 0xFF);
    // Without a gap the answer follows at once, in the same stretch.
    const bool at_once = t.gap.empty();
    if (at_once) add_answer(first, t);

    Answer answer;
    {
        BusBatch batch(first);
        for (int i = 0; i < t.length + 2; ++i) bus_byte(first.byte(i));
        if (at_once) answer = finish(t, reply);
    }
    if (at_once) return answer;
    run_gap(t.gap);
    if (!t.slot && t.reply_bytes == 0) return answer;
    BusStretch second;
    add_answer(second, t);
    BusBatch batch(second);
    return finish(t, reply);
}

Telegram read_reg_telegram(int16_t address, int16_t reg) {
    Telegram t;
    t.kind(BUS_KIND_READ_REG).word(address).word(reg);
    t.reply_bytes = 1;
    return t;
}

} // namespace

int bus_read_length(int typ) {
    switch (typ) {
    case BUS_KIND_READ2: return 2;
    case BUS_KIND_READ8: return 8;
    case BUS_KIND_READ4: return 4;
    default: return 0;
    }
}

int bus_read(int16_t address, int typ, uint8_t* buf) {
    bus_crc = BUS_CRC_START;
    // The report quotes the condition as written.
    // clang-format off
    assert(typ==0 || typ==6 || typ==8);
    // clang-format on
    Telegram t;
    t.kind(typ).word(address);
    t.gap.pause_ms = 20;
    t.reply_bytes = bus_read_length(typ);
    return send(t, buf).reply_ok ? 0 : -1;
}

int bus_trigger(int16_t address, int typ, int value, int duration_ms) {
    bus_crc = BUS_CRC_START;
    // The report quotes the condition as written.
    // clang-format off
    assert(typ==1 || typ==5);
    // clang-format on
    Telegram t;
    t.pause_before_ms = 50;
    t.kind(typ).word(address);
    long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    if (typ == BUS_KIND_TRIGGER_VALUE) t.byte(static_cast<int>(magnitude & 0xFF));
    t.gap = {.pause_ms = 2, .rts = true, .dtr = true, .pulse_ms = duration_ms, .after_ms = 2};
    send(t);
    return 0;
}

int bus_search(int16_t first, int16_t lower, int16_t upper) {
    Telegram t;
    t.kind(BUS_KIND_SEARCH).word(first).word(lower).word(upper);
    t.slot = true;
    return send(t).slot;
}

int bus_read_reg(int16_t address, int16_t reg) {
    uint8_t byte = 0;
    return send(read_reg_telegram(address, reg), &byte).reply_ok ? byte : -1;
}

int bus_write_reg(int16_t address, int16_t reg, int value) {
    Telegram t;
    t.kind(BUS_KIND_WRITE_REG).word(address).word(reg).byte(value);
    if ((reg & 0x3F) != 0)
        t.gap.pause_ms = 1;
    else // the first register of a block gets the node's programming pulse
        t.gap = {.pause_ms = 2, .rts = true, .pulse_ms = 30, .after_ms = 2};
    send(t);
    int back = bus_read_reg(address, reg);
    if (back < 0) return -1;
    return back == (value & 0xFF) ? 0 : -2;
}

void bus_nop(int16_t address) {
    Telegram t;
    t.kind(BUS_KIND_NOP).word(address);
    send(t);
}

} // namespace selvane
