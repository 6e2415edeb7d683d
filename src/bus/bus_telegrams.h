#pragma once

// Telegrams of the Tarn bus. Every request is CRC-protected; 16-bit values
// travel low byte first.

#include <cstdint>

namespace selvane {

// Telegram kinds
constexpr int BUS_KIND_READ2 = 0;
constexpr int BUS_KIND_TRIGGER = 1;
constexpr int BUS_KIND_SEARCH = 2;
constexpr int BUS_KIND_WRITE_REG = 3;
constexpr int BUS_KIND_READ_REG = 4;
constexpr int BUS_KIND_TRIGGER_VALUE = 5;
constexpr int BUS_KIND_READ8 = 6;
constexpr int BUS_KIND_NOP = 7;
constexpr int BUS_KIND_READ4 = 8;

// Number of data bytes a measurement read of this kind returns (0 for other kinds).
int bus_read_length(int typ);

// Measurement read, kind 0, 6 or 8: 0 when the reply's CRC matched, else -1.
// buf receives 2, 8 or 4 bytes in any case.
int bus_read(int16_t address, int typ, uint8_t* buf);
// Trigger, kind 1 or 5, with the RTS/DTR pulse of the given duration; always 0.
int bus_trigger(int16_t address, int typ, int value, int duration_ms);
// Range search: 0 when a node answered, 1 when none did, or the link error.
int bus_search(int16_t first, int16_t lower, int16_t upper);
// The register's byte, or -1 when the reply's CRC did not match.
int bus_read_reg(int16_t address, int16_t reg);
// 0 when the read-back equals value, -1 when it failed, -2 when it differs.
int bus_write_reg(int16_t address, int16_t reg, int value);
// Kind 7: the address and the CRC, nothing else.
void bus_nop(int16_t address);

} // namespace selvane
