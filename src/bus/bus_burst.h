#pragma once

// Telegram batching, off unless asked for. Within one telegram nothing the
// host sends depends on an echo: request bits only come back, and in a read
// slot the host always sends the 1-character. So the characters of a
// telegram between two pauses (a stretch) can go out in one write, with
// their echoes collected in bulk; bus_bit then takes the echoes in turn
// instead of exchanging each character itself, and every result comes out
// as on the bit-by-bit path. Only how many characters are already on the
// wire when a fault shows differs: a batch is sent whole.

#include <cstdint>

namespace selvane {

// "1" (or any value but "0" and empty) turns batching on for the process.
constexpr const char* BURST_ENV = "SELVANE_BURST";
bool burst_setting_from_env();

void bus_set_burst(bool on);
bool bus_burst();

// The characters of one stretch of a telegram between two pauses: whole
// bytes, each sent as eight bit characters (most significant bit first),
// then single read slots.
class BusStretch {
  public:
    // The longest stretch is 10 bytes: the idle sequence, a register read
    // with its reply, a measurement reply of 8 data bytes and its CRC.
    static constexpr int MAX_BYTES = 12;

    void add_byte(uint8_t byte);
    void add_slot() { ++slots_; }
    int byte_count() const { return count_; }
    uint8_t byte(int index) const { return bytes_[index]; }
    int slots() const { return slots_; }
    int char_count() const { return 8 * count_ + slots_; }

  private:
    uint8_t bytes_[MAX_BYTES] = {};
    int count_ = 0;
    int slots_ = 0;
};

// While it lives, the stretch's characters are one batch: with batching on,
// they all go out when it is made, and the bit layer takes their echoes in
// order; otherwise it does nothing. Batches do not nest.
class BusBatch {
  public:
    explicit BusBatch(const BusStretch& stretch);
    ~BusBatch();
    BusBatch(const BusBatch&) = delete;
    BusBatch& operator=(const BusBatch&) = delete;
};

// For bus_bit: while a batch is open, takes the echo of its next character
// into result (1, 0, -1 without echo, -2 when the write failed) and returns
// true; false when no batch is open.
bool bus_burst_take(int& result);
// For bus_byte: the rest of a byte that ended at a failing bit went out all
// the same; its count characters are passed over.
void bus_burst_skip(int count);

} // namespace selvane
