#pragma once

// The encodings of measurement bytes; the coefficient byte encodings come
// with it.

#include "engine/conversion/coeff_codec.h"

#include <cstdint>

namespace selvane {

uint16_t get_u16_le(const uint8_t* p);
uint32_t get_u32_le(const uint8_t* p);
// 24-bit two's complement, sign-extended.
int32_t get_s24_le(const uint8_t* p);

} // namespace selvane
