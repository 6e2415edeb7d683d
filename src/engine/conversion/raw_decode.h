#pragma once

// The encodings of measurement bytes and coefficient bytes.

#include <cstdint>

namespace selvane {

uint16_t get_u16_le(const uint8_t* p);
uint32_t get_u32_le(const uint8_t* p);
// 24-bit two's complement, sign-extended.
int32_t get_s24_le(const uint8_t* p);
uint16_t get_u16_be(const uint8_t* p);
// IEEE single precision, most significant byte first; the erased pattern
// FF FF FF FF reads as COEFF_NOT_SET.
float get_float_be(const uint8_t* p);

constexpr float COEFF_NOT_SET = 1.0e30f;
// Whether a float coefficient holds a value (an erased one reads as 1.0e30).
inline bool coeff_is_set(float v) {
    return !(v > 1.0e29f);
}

} // namespace selvane
