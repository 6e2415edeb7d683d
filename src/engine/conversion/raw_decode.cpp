#include "engine/conversion/raw_decode.h"

#include <bit>

namespace selvane {

uint16_t get_u16_le(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t get_u32_le(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t get_s24_le(const uint8_t* p) {
    uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16;
    // Shifting the sign bit up to bit 31 and back extends it.
    return static_cast<int32_t>(u << 8) >> 8;
}

uint16_t get_u16_be(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

float get_float_be(const uint8_t* p) {
    uint32_t bits = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                    static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
    // Erased registers are all ones, which would otherwise read as a NaN.
    if (bits == 0xFFFFFFFFu) return COEFF_NOT_SET;
    return std::bit_cast<float>(bits);
}

} // namespace selvane
