#pragma once

// The encodings of coefficient bytes, shared by the measurement conversion
// and the coefficient editor. An erased register reads 0xFF.

#include <cstdint>

namespace selvane {

// IEEE single precision, most significant byte first; the erased pattern
// FF FF FF FF reads as COEFF_NOT_SET.
float get_float_be(const uint8_t* p);
void put_float_be(uint8_t* p, float value);

constexpr float COEFF_NOT_SET = 1.0e30f;
// Whether a float coefficient holds a value (an erased one reads as 1.0e30).
inline bool coeff_is_set(float v) {
    return !(v > 1.0e29f);
}

// Unsigned 16-bit, most significant byte first (the pressure sensor kind;
// erased it reads 65535).
uint16_t get_u16_be(const uint8_t* p);
void put_u16_be(uint8_t* p, uint16_t value);

// Signed 16-bit offset count, least significant byte first; erased it reads -1.
int16_t get_offset_count(const uint8_t* p);
void put_offset_count(uint8_t* p, int16_t value);

} // namespace selvane
