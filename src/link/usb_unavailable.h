#pragma once

#include "link/ftdi_drv.h"

namespace selvane {

// The "usb" adapter setting in a build without a real-hardware driver: it
// says so once on stderr and reports no devices, so the link takes its
// normal "No Interface" path.
class UsbUnavailableDriver final : public FtdiDriver {
  public:
    FT_STATUS FT_ListDevices(void* arg1, void* arg2, uint32_t flags) override;
    FT_STATUS FT_OpenEx(const char*, uint32_t, FT_HANDLE*) override { return FT_DEVICE_NOT_FOUND; }
    FT_STATUS FT_SetBaudRate(FT_HANDLE, uint32_t) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE, uint8_t, uint8_t, uint8_t) override {
        return FT_INVALID_HANDLE;
    }
    FT_STATUS FT_SetTimeouts(FT_HANDLE, uint32_t, uint32_t) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_SetFlowControl(FT_HANDLE, uint16_t, uint8_t, uint8_t) override {
        return FT_INVALID_HANDLE;
    }
    FT_STATUS FT_SetEventNotification(FT_HANDLE, uint32_t, AutoResetEvent*) override {
        return FT_INVALID_HANDLE;
    }
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE, uint8_t) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_GetLatencyTimer(FT_HANDLE, uint8_t*) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_SetUSBParameters(FT_HANDLE, uint32_t, uint32_t) override {
        return FT_INVALID_HANDLE;
    }
    FT_STATUS FT_Purge(FT_HANDLE, uint32_t) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_GetStatus(FT_HANDLE, uint32_t*, uint32_t*, uint32_t*) override {
        return FT_INVALID_HANDLE;
    }
    FT_STATUS FT_Read(FT_HANDLE, uint8_t*, uint32_t, uint32_t*) override {
        return FT_INVALID_HANDLE;
    }
    FT_STATUS FT_Write(FT_HANDLE, const uint8_t*, uint32_t, uint32_t*) override {
        return FT_INVALID_HANDLE;
    }
    FT_STATUS FT_SetRts(FT_HANDLE) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_ClrRts(FT_HANDLE) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_SetDtr(FT_HANDLE) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_ClrDtr(FT_HANDLE) override { return FT_INVALID_HANDLE; }
    FT_STATUS FT_Close(FT_HANDLE) override { return FT_INVALID_HANDLE; }

  private:
    bool told_ = false;
};

} // namespace selvane
