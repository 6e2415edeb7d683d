#include "sim/sim_telegram.h"

#include "bus/bus_crc.h"
#include "bus/bus_telegrams.h"

#include <cstddef>

namespace selvane::sim {

namespace {

void append_byte_bits(std::vector<bool>& bits, uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) bits.push_back((byte >> bit) & 1);
}

} // namespace

int request_size(uint8_t kind) {
    constexpr int crc = 2;
    switch (kind) {
    case BUS_KIND_READ2:
    case BUS_KIND_READ8:
    case BUS_KIND_READ4:
    case BUS_KIND_TRIGGER:
    case BUS_KIND_NOP: return 1 + 2 + crc;
    case BUS_KIND_TRIGGER_VALUE: return 1 + 3 + crc;
    case BUS_KIND_SEARCH: return 1 + 6 + crc;
    case BUS_KIND_READ_REG: return 1 + 4 + crc;
    case BUS_KIND_WRITE_REG: return 1 + 5 + crc;
    default: return 0;
    }
}

bool request_crc_matches(const std::vector<uint8_t>& request) {
    if (request.size() < 3) return false;
    size_t body = request.size() - 2;
    return crc16(request.data(), body) == request_field16(request, static_cast<int>(body));
}

uint16_t request_field16(const std::vector<uint8_t>& request, int offset) {
    return static_cast<uint16_t>(request[offset] | request[offset + 1] << 8);
}

std::vector<bool> reply_bits(const std::vector<uint8_t>& data) {
    std::vector<bool> bits;
    bits.reserve((data.size() + 2) * 8);
    for (uint8_t byte : data) append_byte_bits(bits, byte);
    uint16_t crc = crc16(data.data(), data.size());
    append_byte_bits(bits, static_cast<uint8_t>(crc));
    append_byte_bits(bits, static_cast<uint8_t>(crc >> 8));
    return bits;
}

} // namespace selvane::sim
