#pragma once

// The "usb" adapter backend: the driver seam on libftdi1, for FTDI adapters
// on USB. libftdi has no event notification and no driver-side receive queue,
// so the backend keeps a receive buffer of its own, fills it by polling the
// chip with libftdi's reads (each returns what the chip has within its
// latency timer) and signals the receive event when characters arrive. The
// waits of the link poll through UsbRxClock.

#include "link/ftdi_drv.h"
#include "link/usb_device_list.h"
#include "link/usb_rx_queue.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace selvane {

class UsbFtdiDriver final : public FtdiDriver {
  public:
    UsbFtdiDriver();
    ~UsbFtdiDriver() override; // closes an adapter left open

    FT_STATUS FT_ListDevices(void* arg1, void* arg2, uint32_t flags) override;
    FT_STATUS FT_OpenEx(const char* arg, uint32_t flags, FT_HANDLE* handle) override;
    FT_STATUS FT_SetBaudRate(FT_HANDLE h, uint32_t baud) override;
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, uint8_t bits, uint8_t stop_bits,
                                        uint8_t parity) override;
    FT_STATUS FT_SetTimeouts(FT_HANDLE h, uint32_t read_ms, uint32_t write_ms) override;
    FT_STATUS FT_SetFlowControl(FT_HANDLE h, uint16_t mode, uint8_t xon, uint8_t xoff) override;
    FT_STATUS FT_SetEventNotification(FT_HANDLE h, uint32_t mask, AutoResetEvent* event) override;
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, uint8_t ms) override;
    FT_STATUS FT_GetLatencyTimer(FT_HANDLE h, uint8_t* ms) override;
    FT_STATUS FT_SetUSBParameters(FT_HANDLE h, uint32_t in_size, uint32_t out_size) override;
    FT_STATUS FT_Purge(FT_HANDLE h, uint32_t mask) override;
    FT_STATUS FT_GetStatus(FT_HANDLE h, uint32_t* rx_waiting, uint32_t* tx_waiting,
                           uint32_t* event_status) override;
    FT_STATUS FT_Read(FT_HANDLE h, uint8_t* buf, uint32_t count, uint32_t* returned) override;
    FT_STATUS FT_Write(FT_HANDLE h, const uint8_t* buf, uint32_t count, uint32_t* written) override;
    FT_STATUS FT_SetRts(FT_HANDLE h) override;
    FT_STATUS FT_ClrRts(FT_HANDLE h) override;
    FT_STATUS FT_SetDtr(FT_HANDLE h) override;
    FT_STATUS FT_ClrDtr(FT_HANDLE h) override;
    FT_STATUS FT_Close(FT_HANDLE h) override;
    std::string opened_serial(FT_HANDLE h) override;

    // Asks the open chip once for received characters and keeps them; true
    // when some arrived (the receive event is then signalled).
    bool poll_rx();
    // The event the link waits on for received characters; null while none.
    AutoResetEvent* rx_event();

  private:
    // The open adapter's context when h is its handle, else null.
    ftdi_context* held(FT_HANDLE h);
    FT_STATUS result(int libftdi_status) const;
    // One poll of the chip: the number of characters it brought, -1 on failure.
    int poll_locked();
    void notice_once(libusb_device* dev);
    FT_STATUS set_line(FT_HANDLE h, bool rts, int level);

    // Guards everything below: the link's worker thread drives the adapter
    // while the main thread may list devices or close it.
    std::mutex mutex_;
    // Devices of the last count, listed through a context of their own.
    FtdiContextPtr list_ctx_;
    std::unique_ptr<UsbDeviceList> listed_;
    FtdiContextPtr open_ctx_; // the adapter held open; null while closed
    std::string open_serial_; // its serial number, read before it was opened
    AutoResetEvent* event_ = nullptr;
    uint32_t read_timeout_ms_ = 0;
    UsbRxQueue rx_;
    // Characters written whose echo has not come back yet; while there are
    // none, the chip holds nothing the link waits for.
    uint32_t unanswered_ = 0;
    std::set<std::string> noticed_; // devices whose access notice was written
};

} // namespace selvane
