#include "link/usb_access_notice.h"

#include <cstdio>
#include <mutex>

namespace selvane {

namespace {
std::mutex hook_mutex; // guards hook; the link's thread reports while the GUI may install it
UsbNoticeHook hook;
} // namespace

void usb_set_notice_hook(UsbNoticeHook h) {
    std::lock_guard lock(hook_mutex);
    hook = std::move(h);
}

std::string usb_access_notice_text(const std::string& device) {
    return "selvane: no permission to open the USB adapter " + device +
           "; install the udev rule packaging/udev/70-selvane-ftdi.rules (README, \"Real "
           "hardware\") or add your user to the group plugdev, then plug the adapter in again";
}

void usb_access_notice(const std::string& device) {
    std::string line = usb_access_notice_text(device);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    UsbNoticeHook h;
    {
        std::lock_guard lock(hook_mutex);
        h = hook;
    }
    if (h) h(line);
}

} // namespace selvane
