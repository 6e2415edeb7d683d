#include "link/usb_rx_queue.h"

#include <ftdi.h>

#include <algorithm>
#include <cstring>

namespace selvane {

int UsbRxQueue::fill_from(ftdi_context* ctx) {
    if (count_ == buf_.size()) return 0;
    // Asking for one character makes libftdi do exactly one USB transfer;
    // whatever else that transfer brought waits in libftdi's buffer and is
    // taken next without another one.
    int n = ftdi_read_data(ctx, buf_.data() + count_, 1);
    if (n <= 0) return n < 0 ? -1 : 0;
    count_ += n;
    size_t more = std::min<size_t>(ctx->readbuffer_remaining, buf_.size() - count_);
    if (more > 0) {
        int m = ftdi_read_data(ctx, buf_.data() + count_, static_cast<int>(more));
        if (m > 0) {
            count_ += m;
            n += m;
        }
    }
    return n;
}

size_t UsbRxQueue::take(uint8_t* out, size_t max) {
    size_t n = std::min(max, count_);
    std::memcpy(out, buf_.data(), n);
    std::memmove(buf_.data(), buf_.data() + n, count_ - n);
    count_ -= n;
    return n;
}

} // namespace selvane
