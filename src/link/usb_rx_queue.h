#pragma once

// The characters the usb backend has taken from the chip and the link has not
// read yet: what the vendor's driver keeps in its own receive queue. Filled by
// polling the chip through libftdi; fixed in size, so polling never allocates.

#include <array>
#include <cstddef>
#include <cstdint>

struct ftdi_context;

namespace selvane {

class UsbRxQueue {
  public:
    // Asks the chip once for what it has received: the number of characters
    // added, or -1 when the transfer failed.
    int fill_from(ftdi_context* ctx);
    // Moves up to max characters, oldest first, into out; their number.
    size_t take(uint8_t* out, size_t max);
    void clear() { count_ = 0; }
    size_t size() const { return count_; }

  private:
    std::array<uint8_t, 4096> buf_{};
    size_t count_ = 0;
};

} // namespace selvane
