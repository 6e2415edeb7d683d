#pragma once

// The FTDI adapters on USB as libftdi1 sees them: every device of FTDI's
// vendor id with one of the products libftdi knows, in enumeration order,
// each with its USB product description, serial number and port path.

#include "link/port.h"

#include <memory>
#include <string>
#include <vector>

struct ftdi_context;
struct ftdi_device_list;
struct libusb_device;

namespace selvane {

// A libftdi context that frees itself.
struct FtdiContextFree {
    void operator()(ftdi_context* ctx) const;
};
using FtdiContextPtr = std::unique_ptr<ftdi_context, FtdiContextFree>;

// A new context, or null when libusb cannot start (no USB subsystem).
FtdiContextPtr ftdi_context_new();

enum class UsbReadResult { Ok, NoAccess, Failed };

class UsbDeviceList {
  public:
    // Enumerates the devices visible to ctx. ctx must outlive the list and
    // have no device open while strings are read: opening a device for its
    // strings would otherwise touch the open one instead.
    explicit UsbDeviceList(ftdi_context* ctx);
    ~UsbDeviceList();
    UsbDeviceList(const UsbDeviceList&) = delete;
    UsbDeviceList& operator=(const UsbDeviceList&) = delete;

    // Number of devices, or -1 when enumeration failed.
    int count() const { return count_; }
    libusb_device* device(int index) const { return devices_.at(index); }

    // The description (at most 63 characters) and serial number of device
    // index, which are read from the chip, and its port path. NoAccess when
    // the account may not open it.
    UsbReadResult adapter(int index, AdapterInfo& info) const;

  private:
    ftdi_context* ctx_;
    ftdi_device_list* list_ = nullptr;
    std::vector<libusb_device*> devices_;
    int count_ = -1;
};

// "/dev/bus/usb/001/004 (0403:6001)": the device node and USB ids, as an
// operator finds them in lsusb and /dev.
std::string usb_device_name(libusb_device* dev);

// "1-1.4.2": the bus and the hub ports down to the device, as sysfs names
// it; empty for a device without ports (a root hub).
std::string usb_port_path(libusb_device* dev);

// Whether opening the device fails for lack of permission.
bool usb_open_denied(libusb_device* dev);

} // namespace selvane
