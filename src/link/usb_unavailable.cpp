#include "link/usb_unavailable.h"

#include <cstdio>

namespace selvane {

FT_STATUS UsbUnavailableDriver::FT_ListDevices(void* arg1, void*, uint32_t flags) {
    if (!told_) {
        std::fprintf(stderr, "selvane: this build has no driver for real USB adapters; "
                             "use a simulated bus (adapter setting sim:FILE)\n");
        told_ = true;
    }
    if (flags == FT_LIST_NUMBER_ONLY && arg1) *static_cast<uint32_t*>(arg1) = 0;
    return flags == FT_LIST_NUMBER_ONLY ? FT_OK : FT_DEVICE_NOT_FOUND;
}

} // namespace selvane
