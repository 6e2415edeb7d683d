#include "engine/conversion/coeff_codec.h"

#include <bit>

namespace selvane {

float get_float_be(const uint8_t* p) {
    uint32_t bits = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                    static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
    // Erased registers are all ones, which would otherwise read as a NaN.
    if (bits == 0xFFFFFFFFu) return COEFF_NOT_SET;
    return std::bit_cast<float>(bits);
}

void put_float_be(uint8_t* p, float value) {
    uint32_t bits = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
}

uint16_t get_u16_be(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void put_u16_be(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

int16_t get_offset_count(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | p[1] << 8);
}

void put_offset_count(uint8_t* p, int16_t value) {
    const auto u = static_cast<uint16_t>(value);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}

} // namespace selvane
