#pragma once

// The one line an operator gets when an FTDI adapter is plugged in but the
// account may not open it: which device, and what gives access to it. It
// goes to stderr and, when installed, to a hook (the GUI's terminal list).

#include <functional>
#include <string>

namespace selvane {

using UsbNoticeHook = std::function<void(const std::string& line)>;

// Installs the hook (an empty one removes it).
void usb_set_notice_hook(UsbNoticeHook hook);

// The notice for the device named by device (its node and USB ids).
std::string usb_access_notice_text(const std::string& device);

// Writes the notice line to stderr and hands it to the hook.
void usb_access_notice(const std::string& device);

} // namespace selvane
