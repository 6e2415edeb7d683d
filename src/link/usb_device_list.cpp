#include "link/usb_device_list.h"

#include <ftdi.h>
#include <libusb.h>

#include <cstdio>

namespace selvane {

namespace {

// USB strings as the vendor's driver reports them: at most 63 characters.
constexpr int USB_STRING_SIZE = 64;
// libftdi's result when the serial number cannot be read.
constexpr int NO_SERIAL = -9;
// libftdi's result when the device cannot be opened for its strings.
constexpr int NOT_OPENED = -4;

} // namespace

void FtdiContextFree::operator()(ftdi_context* ctx) const {
    ftdi_free(ctx);
}

FtdiContextPtr ftdi_context_new() {
    return FtdiContextPtr(ftdi_new());
}

UsbDeviceList::UsbDeviceList(ftdi_context* ctx) : ctx_(ctx) {
    if (!ctx_) return;
    // Vendor and product 0 ask for every FTDI product libftdi knows.
    int n = ftdi_usb_find_all(ctx_, &list_, 0, 0);
    if (n < 0) return;
    for (ftdi_device_list* d = list_; d; d = d->next) devices_.push_back(d->dev);
    count_ = static_cast<int>(devices_.size());
}

UsbDeviceList::~UsbDeviceList() {
    if (list_) ftdi_list_free(&list_);
}

UsbReadResult UsbDeviceList::adapter(int index, AdapterInfo& info) const {
    info = {};
    if (index < 0 || index >= count_) return UsbReadResult::Failed;
    libusb_device* dev = devices_[index];
    char description[USB_STRING_SIZE] = {};
    char serial[USB_STRING_SIZE] = {};
    int r = ftdi_usb_get_strings2(ctx_, dev, nullptr, 0, description, USB_STRING_SIZE, serial,
                                  USB_STRING_SIZE);
    // A chip without a serial number still has its description.
    if (r == NO_SERIAL) {
        serial[0] = '\0';
        r = ftdi_usb_get_strings2(ctx_, dev, nullptr, 0, description, USB_STRING_SIZE, nullptr, 0);
    }
    if (r != 0) {
        // libftdi says only that the open failed; ask libusb why.
        bool denied = r == NOT_OPENED && usb_open_denied(dev);
        return denied ? UsbReadResult::NoAccess : UsbReadResult::Failed;
    }
    description[USB_STRING_SIZE - 1] = serial[USB_STRING_SIZE - 1] = '\0';
    info = {description, serial, usb_port_path(dev)};
    return UsbReadResult::Ok;
}

std::string usb_device_name(libusb_device* dev) {
    libusb_device_descriptor desc{};
    libusb_get_device_descriptor(dev, &desc);
    char name[64];
    std::snprintf(name, sizeof name, "/dev/bus/usb/%03u/%03u (%04x:%04x)",
                  libusb_get_bus_number(dev), libusb_get_device_address(dev), desc.idVendor,
                  desc.idProduct);
    return name;
}

std::string usb_port_path(libusb_device* dev) {
    uint8_t ports[7]; // the depth USB allows
    int n = libusb_get_port_numbers(dev, ports, sizeof ports);
    if (n <= 0) return {};
    std::string path = std::to_string(libusb_get_bus_number(dev)) + "-";
    for (int i = 0; i < n; ++i) path += (i ? "." : "") + std::to_string(ports[i]);
    return path;
}

bool usb_open_denied(libusb_device* dev) {
    libusb_device_handle* handle = nullptr;
    int r = libusb_open(dev, &handle);
    if (r == 0) libusb_close(handle);
    return r == LIBUSB_ERROR_ACCESS;
}

} // namespace selvane
