#pragma once

// The adapter driver seam: the operations of the vendor's USB-serial driver
// library that the link relies on, declared here in our own words. Backends
// (the simulated adapter, real hardware) implement them; the link calls
// nothing else.

#include <cstdint>
#include <string>

namespace selvane {

class AutoResetEvent;

using FT_STATUS = uint32_t;
using FT_HANDLE = void*;

enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INVALID_PARAMETER = 6,
    FT_OTHER_ERROR = 18,
};

// FT_ListDevices flags
constexpr uint32_t FT_LIST_NUMBER_ONLY = 0x80000000;
constexpr uint32_t FT_LIST_BY_INDEX = 0x40000000;
constexpr uint32_t FT_OPEN_BY_DESCRIPTION = 2;
// FT_SetEventNotification mask
constexpr uint32_t FT_EVENT_RXCHAR = 1;
// FT_Purge mask
constexpr uint32_t FT_PURGE_RX = 1;
constexpr uint32_t FT_PURGE_TX = 2;
// A device description is at most 63 characters and a zero byte.
constexpr int FT_DESC_SIZE = 64;

class FtdiDriver {
  public:
    virtual ~FtdiDriver() = default;

    // FT_LIST_NUMBER_ONLY: arg1 is a uint32_t* receiving the device count.
    // FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION: arg1 is the index (cast to a
    // pointer), arg2 a buffer of FT_DESC_SIZE characters for the description.
    virtual FT_STATUS FT_ListDevices(void* arg1, void* arg2, uint32_t flags) = 0;
    // The two listings the link makes, typed; the casts of the overloaded
    // form above stay here.
    FT_STATUS device_count(uint32_t& count) {
        return FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY);
    }
    FT_STATUS device_description(uint32_t index, char (&descr)[FT_DESC_SIZE]) {
        return FT_ListDevices(reinterpret_cast<void*>(static_cast<uintptr_t>(index)), descr,
                              FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION);
    }
    // Only FT_OPEN_BY_DESCRIPTION is used: arg is the description text.
    virtual FT_STATUS FT_OpenEx(const char* arg, uint32_t flags, FT_HANDLE* handle) = 0;
    virtual FT_STATUS FT_SetBaudRate(FT_HANDLE h, uint32_t baud) = 0;
    virtual FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, uint8_t bits, uint8_t stop_bits,
                                                uint8_t parity) = 0;
    virtual FT_STATUS FT_SetTimeouts(FT_HANDLE h, uint32_t read_ms, uint32_t write_ms) = 0;
    virtual FT_STATUS FT_SetFlowControl(FT_HANDLE h, uint16_t mode, uint8_t xon, uint8_t xoff) = 0;
    // After success the driver signals event whenever characters arrive.
    virtual FT_STATUS FT_SetEventNotification(FT_HANDLE h, uint32_t mask,
                                              AutoResetEvent* event) = 0;
    virtual FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, uint8_t ms) = 0;
    virtual FT_STATUS FT_GetLatencyTimer(FT_HANDLE h, uint8_t* ms) = 0;
    virtual FT_STATUS FT_SetUSBParameters(FT_HANDLE h, uint32_t in_size, uint32_t out_size) = 0;
    virtual FT_STATUS FT_Purge(FT_HANDLE h, uint32_t mask) = 0;
    virtual FT_STATUS FT_GetStatus(FT_HANDLE h, uint32_t* rx_waiting, uint32_t* tx_waiting,
                                   uint32_t* event_status) = 0;
    virtual FT_STATUS FT_Read(FT_HANDLE h, uint8_t* buf, uint32_t count, uint32_t* returned) = 0;
    virtual FT_STATUS FT_Write(FT_HANDLE h, const uint8_t* buf, uint32_t count,
                               uint32_t* written) = 0;
    virtual FT_STATUS FT_SetRts(FT_HANDLE h) = 0;
    virtual FT_STATUS FT_ClrRts(FT_HANDLE h) = 0;
    virtual FT_STATUS FT_SetDtr(FT_HANDLE h) = 0;
    virtual FT_STATUS FT_ClrDtr(FT_HANDLE h) = 0;
    virtual FT_STATUS FT_Close(FT_HANDLE h) = 0;

    // The USB serial number of the adapter open as h; empty when it has none
    // or the backend cannot tell.
    virtual std::string opened_serial(FT_HANDLE) { return {}; }
};

} // namespace selvane
