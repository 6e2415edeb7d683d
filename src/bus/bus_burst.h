#pragma once

// Telegram batching, off unless asked for. Within one telegram nothing the
// host sends depends on an echo: request bits only come back, and in a read
// slot the host always sends the 1-character. So the characters of a telegram
// between two pauses can go out in one write, with their echoes collected in
// bulk; bus_bit then takes the echoes in turn instead of exchanging each
// character itself, and every result comes out as on the bit-by-bit path.
// Only how many characters are already on the wire when a fault shows
// differs: a batch is sent whole.

#include <cstdint>
#include <initializer_list>

namespace selvane {

// "1" (or any value but "0" and empty) turns batching on for the process.
constexpr const char* BURST_ENV = "SELVANE_BURST";
bool burst_setting_from_env();

void bus_set_burst(bool on);
bool bus_burst();

// One stretch of a telegram between two pauses: the request bytes with their
// CRC (none when request is empty), then reply_bytes read bytes (0xFF), then
// slots single read slots. With batching on, all their characters go out when
// the segment opens; otherwise it does nothing. Segments do not nest.
class BusSegment {
  public:
    BusSegment(std::initializer_list<uint8_t> request, int reply_bytes = 0, int slots = 0);
    ~BusSegment();
    BusSegment(const BusSegment&) = delete;
    BusSegment& operator=(const BusSegment&) = delete;
};

// For bus_bit: while a segment is open, takes the echo of the next character
// (which must be ch) into result (1, 0, -1 without echo, -2 when the write
// failed) and returns true; false when no segment is open.
bool bus_burst_take(uint8_t ch, int& result);
// For bus_byte: the rest of a byte that ended at a failing bit went out all
// the same; its count characters are passed over.
void bus_burst_skip(int count);

} // namespace selvane
