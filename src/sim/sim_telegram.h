#pragma once

// The wire form of telegrams as a node reads and answers them: a kind byte,
// its fields with 16-bit values low byte first, and a CRC-16 (low byte first)
// over everything before it. Replies carry their own CRC over the data bytes.

#include <cstdint>
#include <vector>

namespace selvane::sim {

// Bytes of a whole request of this kind, CRC included; 0 for an unknown kind.
int request_size(uint8_t kind);
bool request_crc_matches(const std::vector<uint8_t>& request);
// The 16-bit field starting at byte offset of the request.
uint16_t request_field16(const std::vector<uint8_t>& request, int offset);
// The reply as the read slots carry it: data then CRC, each byte most
// significant bit first.
std::vector<bool> reply_bits(const std::vector<uint8_t>& data);

} // namespace selvane::sim
