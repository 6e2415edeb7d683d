#include "link/usb_device_list.h"

#include <ftdi.h>
#include <libusb.h>

#include <cstdio>
#include <cstring>

namespace selvane {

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

UsbReadResult UsbDeviceList::description(int index, char* out) const {
    std::memset(out, 0, FT_DESC_SIZE);
    if (index < 0 || index >= count_) return UsbReadResult::Failed;
    libusb_device* dev = devices_[index];
    int r = ftdi_usb_get_strings2(ctx_, dev, nullptr, 0, out, FT_DESC_SIZE, nullptr, 0);
    out[FT_DESC_SIZE - 1] = '\0';
    if (r == 0) return UsbReadResult::Ok;
    // libftdi says only that the open failed (-4); ask libusb why.
    if (r == -4 && usb_open_denied(dev)) return UsbReadResult::NoAccess;
    return UsbReadResult::Failed;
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

bool usb_open_denied(libusb_device* dev) {
    libusb_device_handle* handle = nullptr;
    int r = libusb_open(dev, &handle);
    if (r == 0) libusb_close(handle);
    return r == LIBUSB_ERROR_ACCESS;
}

} // namespace selvane
