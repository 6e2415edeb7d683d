#pragma once

// CRC-16 of the Tarn bus: reflected polynomial 0xA001, start 0xFFFF, no final
// inversion (the parameters of CRC-16/MODBUS).

#include <cstddef>
#include <cstdint>

namespace selvane {

constexpr uint32_t BUS_CRC_START = 0xFFFF;

// The running register shared by every telegram; one telegram at a time.
extern uint32_t bus_crc;

// Folds one value into a CRC register and returns the new register.
constexpr uint32_t crc16_fold(uint32_t crc, uint32_t value) {
    crc ^= value;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    return crc;
}

// The CRC of a run of bytes, started at BUS_CRC_START.
constexpr uint16_t crc16(const uint8_t* bytes, size_t count) {
    uint32_t crc = BUS_CRC_START;
    for (size_t i = 0; i < count; ++i) crc = crc16_fold(crc, bytes[i]);
    return static_cast<uint16_t>(crc);
}

// Folds one value (a byte, 0 to 255) into bus_crc.
void bus_crc_add(uint32_t value);

} // namespace selvane
