#pragma once

// Small helpers the node jobs share.

#include "bus/bus_telegrams.h"

#include <cstdint>

namespace selvane {

inline int read_reg(int adr, int reg) {
    return bus_read_reg(static_cast<int16_t>(adr), static_cast<int16_t>(reg));
}

inline int write_reg(int adr, int reg, int value) {
    return bus_write_reg(static_cast<int16_t>(adr), static_cast<int16_t>(reg), value & 0xFF);
}

// A description character ends the text when it is a control character or erased.
inline bool ends_descr(uint8_t c) {
    return c < 32 || c == 255;
}

} // namespace selvane
