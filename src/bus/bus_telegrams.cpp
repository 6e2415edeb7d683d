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

// Sends one request byte and folds it into the CRC.
void send(int byte) {
    bus_byte(byte & 0xFF);
    bus_crc_add(byte & 0xFF);
}

uint8_t lo(int value) {
    return static_cast<uint8_t>(value & 0xFF);
}

uint8_t hi(int value) {
    return static_cast<uint8_t>((value >> 8) & 0xFF);
}

void send16(int16_t value) {
    send(value & 0xFF);
    send((value >> 8) & 0xFF);
}

void send_crc() {
    uint32_t crc = bus_crc;
    bus_byte(crc & 0xFF);
    bus_byte((crc >> 8) & 0xFF);
}

// Reads a reply's data bytes and its CRC; true when the CRC matched.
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
    {
        BusSegment request({lo(typ), lo(address), hi(address)});
        send(typ);
        send16(address);
        send_crc();
    }
    clock().sleep_ms(20);
    BusSegment reply({}, bus_read_length(typ) + 2);
    return receive(buf, bus_read_length(typ)) ? 0 : -1;
}

int bus_trigger(int16_t address, int typ, int value, int duration_ms) {
    bus_crc = BUS_CRC_START;
    // The report quotes the condition as written.
    // clang-format off
    assert(typ==1 || typ==5);
    // clang-format on
    clock().sleep_ms(50);
    long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    {
        uint8_t v = static_cast<uint8_t>(magnitude & 0xFF);
        BusSegment request = typ == BUS_KIND_TRIGGER_VALUE
                                 ? BusSegment({lo(typ), lo(address), hi(address), v})
                                 : BusSegment({lo(typ), lo(address), hi(address)});
        send(typ);
        send16(address);
        if (typ == BUS_KIND_TRIGGER_VALUE) send(v);
        send_crc();
    }
    clock().sleep_ms(2);
    ftdi_set_rts(0);
    ftdi_set_dtr(0);
    clock().sleep_ms(duration_ms);
    ftdi_set_rts(1);
    ftdi_set_dtr(1);
    clock().sleep_ms(2);
    return 0;
}

int bus_search(int16_t first, int16_t lower, int16_t upper) {
    bus_crc = BUS_CRC_START;
    BusSegment request(
        {BUS_KIND_SEARCH, lo(first), hi(first), lo(lower), hi(lower), lo(upper), hi(upper)}, 0, 1);
    send(BUS_KIND_SEARCH);
    send16(first);
    send16(lower);
    send16(upper);
    send_crc();
    return bus_bit(1);
}

int bus_read_reg(int16_t address, int16_t reg) {
    bus_crc = BUS_CRC_START;
    BusSegment request({BUS_KIND_READ_REG, lo(address), hi(address), lo(reg), hi(reg)}, 3);
    send(BUS_KIND_READ_REG);
    send16(address);
    send16(reg);
    send_crc();
    uint8_t byte = 0;
    return receive(&byte, 1) ? byte : -1;
}

int bus_write_reg(int16_t address, int16_t reg, int value) {
    bus_crc = BUS_CRC_START;
    {
        BusSegment request(
            {BUS_KIND_WRITE_REG, lo(address), hi(address), lo(reg), hi(reg), lo(value)});
        send(BUS_KIND_WRITE_REG);
        send16(address);
        send16(reg);
        send(value);
        send_crc();
    }
    if ((reg & 0x3F) != 0) {
        clock().sleep_ms(1);
    } else {
        // The first register of a block gets the node's programming pulse.
        clock().sleep_ms(2);
        ftdi_set_rts(0);
        clock().sleep_ms(30);
        ftdi_set_rts(1);
        clock().sleep_ms(2);
    }
    int back = bus_read_reg(address, reg);
    if (back < 0) return -1;
    return back == (value & 0xFF) ? 0 : -2;
}

void bus_nop(int16_t address) {
    bus_crc = BUS_CRC_START;
    BusSegment request({BUS_KIND_NOP, lo(address), hi(address)});
    send(BUS_KIND_NOP);
    send16(address);
    send_crc();
}

} // namespace selvane
