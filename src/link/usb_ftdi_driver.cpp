#include "link/usb_ftdi_driver.h"

#include "link/auto_reset_event.h"
#include "link/clock.h"
#include "link/usb_access_notice.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace selvane {

namespace {

// Flow control modes as the link passes them; libftdi uses the same values.
constexpr uint16_t FLOW_NONE = 0x0000;
constexpr uint16_t FLOW_RTS_CTS = 0x0100;
constexpr uint16_t FLOW_DTR_DSR = 0x0200;
constexpr uint16_t FLOW_XON_XOFF = 0x0400;

// How long a read that waits for missing characters pauses between polls.
constexpr std::chrono::microseconds READ_POLL_PAUSE{250};

} // namespace

UsbFtdiDriver::UsbFtdiDriver() = default;

UsbFtdiDriver::~UsbFtdiDriver() {
    if (open_ctx_) ftdi_usb_close(open_ctx_.get());
    listed_.reset(); // the list refers to its context's devices
}

ftdi_context* UsbFtdiDriver::held(FT_HANDLE h) {
    return h && h == open_ctx_.get() ? open_ctx_.get() : nullptr;
}

FT_STATUS UsbFtdiDriver::result(int libftdi_status) const {
    return libftdi_status < 0 ? FT_IO_ERROR : FT_OK;
}

void UsbFtdiDriver::notice_once(libusb_device* dev) {
    std::string name = usb_device_name(dev);
    if (noticed_.insert(name).second) usb_access_notice(name);
}

FT_STATUS UsbFtdiDriver::FT_ListDevices(void* arg1, void* arg2, uint32_t flags) {
    std::lock_guard lock(mutex_);
    bool count_only = flags == FT_LIST_NUMBER_ONLY;
    if (count_only && !arg1) return FT_INVALID_PARAMETER;
    if (!count_only && (flags != (FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION) || !arg2))
        return FT_INVALID_PARAMETER;
    // Every count lists afresh, so adapters plugged in since are found.
    if (count_only || !listed_) {
        listed_.reset();
        list_ctx_ = ftdi_context_new();
        if (!list_ctx_) return FT_OTHER_ERROR;
        listed_ = std::make_unique<UsbDeviceList>(list_ctx_.get());
        if (listed_->count() < 0) return FT_OTHER_ERROR;
    }
    if (count_only) {
        *static_cast<uint32_t*>(arg1) = static_cast<uint32_t>(listed_->count());
        return FT_OK;
    }
    auto index = reinterpret_cast<uintptr_t>(arg1);
    if (index >= static_cast<uintptr_t>(listed_->count())) return FT_DEVICE_NOT_FOUND;
    switch (listed_->description(static_cast<int>(index), static_cast<char*>(arg2))) {
    case UsbReadResult::Ok: return FT_OK;
    case UsbReadResult::NoAccess: notice_once(listed_->device(static_cast<int>(index))); break;
    case UsbReadResult::Failed: break;
    }
    return FT_DEVICE_NOT_OPENED;
}

FT_STATUS UsbFtdiDriver::FT_OpenEx(const char* arg, uint32_t flags, FT_HANDLE* handle) {
    std::lock_guard lock(mutex_);
    if (flags != FT_OPEN_BY_DESCRIPTION || !arg || !handle) return FT_INVALID_PARAMETER;
    if (open_ctx_) return FT_DEVICE_NOT_OPENED; // one adapter at a time, as the link holds one
    FtdiContextPtr ctx = ftdi_context_new();
    if (!ctx) return FT_DEVICE_NOT_FOUND;
    // The kernel's serial driver lets go of the chip while we hold it and
    // takes it back when we release it, so its tty returns for others.
    ctx->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;

    FT_STATUS status = FT_DEVICE_NOT_FOUND;
    {
        UsbDeviceList list(ctx.get());
        for (int i = 0; i < list.count(); ++i) {
            char desc[FT_DESC_SIZE];
            UsbReadResult read = list.description(i, desc);
            if (read == UsbReadResult::NoAccess) notice_once(list.device(i));
            if (read != UsbReadResult::Ok || std::strncmp(desc, arg, FT_DESC_SIZE - 1) != 0)
                continue;
            // The first device in listing order with the description opens.
            char serial[FT_DESC_SIZE] = {};
            if (ftdi_usb_get_strings2(ctx.get(), list.device(i), nullptr, 0, nullptr, 0, serial,
                                      FT_DESC_SIZE) != 0)
                serial[0] = '\0';
            serial[FT_DESC_SIZE - 1] = '\0';
            open_serial_ = serial;
            int r = ftdi_usb_open_dev(ctx.get(), list.device(i));
            if (r == 0) {
                status = FT_OK;
            } else {
                // -8: libftdi saw the kernel refuse to let go of the chip.
                if (r == -8 || (r == -4 && usb_open_denied(list.device(i))))
                    notice_once(list.device(i));
                status = FT_DEVICE_NOT_OPENED;
            }
            break;
        }
    }
    if (status != FT_OK) return status;
    open_ctx_ = std::move(ctx);
    event_ = nullptr;
    rx_.clear();
    unanswered_ = 0;
    read_timeout_ms_ = static_cast<uint32_t>(open_ctx_->usb_read_timeout);
    *handle = open_ctx_.get();
    return FT_OK;
}

FT_STATUS UsbFtdiDriver::FT_SetBaudRate(FT_HANDLE h, uint32_t baud) {
    std::lock_guard lock(mutex_);
    ftdi_context* ctx = held(h);
    if (!ctx) return FT_INVALID_HANDLE;
    return result(ftdi_set_baudrate(ctx, static_cast<int>(baud)));
}

FT_STATUS UsbFtdiDriver::FT_SetDataCharacteristics(FT_HANDLE h, uint8_t bits, uint8_t stop_bits,
                                                   uint8_t parity) {
    std::lock_guard lock(mutex_);
    ftdi_context* ctx = held(h);
    if (!ctx) return FT_INVALID_HANDLE;
    // Stop bits 0 and 2 mean one and two; parity none, odd, even, mark and
    // space are 0 to 4 in both interfaces.
    if ((bits != 7 && bits != 8) || (stop_bits != 0 && stop_bits != 2) || parity > 4)
        return FT_INVALID_PARAMETER;
    return result(ftdi_set_line_property(ctx, bits == 7 ? BITS_7 : BITS_8,
                                         stop_bits == 0 ? STOP_BIT_1 : STOP_BIT_2,
                                         static_cast<ftdi_parity_type>(parity)));
}

FT_STATUS UsbFtdiDriver::FT_SetTimeouts(FT_HANDLE h, uint32_t read_ms, uint32_t write_ms) {
    std::lock_guard lock(mutex_);
    ftdi_context* ctx = held(h);
    if (!ctx) return FT_INVALID_HANDLE;
    // libftdi applies them to each USB transfer; a read of missing characters
    // also stops waiting after read_ms in all.
    ctx->usb_read_timeout = static_cast<int>(read_ms);
    ctx->usb_write_timeout = static_cast<int>(write_ms);
    read_timeout_ms_ = read_ms;
    return FT_OK;
}

FT_STATUS UsbFtdiDriver::FT_SetFlowControl(FT_HANDLE h, uint16_t mode, uint8_t xon, uint8_t xoff) {
    std::lock_guard lock(mutex_);
    ftdi_context* ctx = held(h);
    if (!ctx) return FT_INVALID_HANDLE;
    switch (mode) {
    case FLOW_NONE:
    case FLOW_RTS_CTS:
    case FLOW_DTR_DSR: return result(ftdi_setflowctrl(ctx, mode));
    case FLOW_XON_XOFF: return result(ftdi_setflowctrl_xonxoff(ctx, xon, xoff));
    default: return FT_INVALID_PARAMETER;
    }
}

FT_STATUS UsbFtdiDriver::FT_SetEventNotification(FT_HANDLE h, uint32_t mask,
                                                 AutoResetEvent* event) {
    std::lock_guard lock(mutex_);
    if (!held(h)) return FT_INVALID_HANDLE;
    // Only received characters are noticed: they are what the polls see.
    if ((mask & ~FT_EVENT_RXCHAR) != 0) return FT_INVALID_PARAMETER;
    event_ = (mask & FT_EVENT_RXCHAR) ? event : nullptr;
    return FT_OK;
}

FT_STATUS UsbFtdiDriver::FT_SetLatencyTimer(FT_HANDLE h, uint8_t ms) {
    std::lock_guard lock(mutex_);
    ftdi_context* ctx = held(h);
    if (!ctx) return FT_INVALID_HANDLE;
    return result(ftdi_set_latency_timer(ctx, ms));
}

FT_STATUS UsbFtdiDriver::FT_GetLatencyTimer(FT_HANDLE h, uint8_t* ms) {
    std::lock_guard lock(mutex_);
    ftdi_context* ctx = held(h);
    if (!ctx) return FT_INVALID_HANDLE;
    if (!ms) return FT_INVALID_PARAMETER;
    unsigned char value = 0;
    if (ftdi_get_latency_timer(ctx, &value) < 0) return FT_IO_ERROR;
    *ms = value;
    return FT_OK;
}

FT_STATUS UsbFtdiDriver::FT_SetUSBParameters(FT_HANDLE h, uint32_t in_size, uint32_t out_size) {
    std::lock_guard lock(mutex_);
    ftdi_context* ctx = held(h);
    if (!ctx) return FT_INVALID_HANDLE;
    auto valid = [](uint32_t size) { return size >= 64 && size <= 65536 && size % 64 == 0; };
    if (!valid(in_size) || !valid(out_size)) return FT_INVALID_PARAMETER;
    if (ftdi_read_data_set_chunksize(ctx, in_size) < 0) return FT_IO_ERROR;
    return result(ftdi_write_data_set_chunksize(ctx, out_size));
}

FT_STATUS UsbFtdiDriver::FT_Purge(FT_HANDLE h, uint32_t mask) {
    std::lock_guard lock(mutex_);
    ftdi_context* ctx = held(h);
    if (!ctx) return FT_INVALID_HANDLE;
    int r = 0;
    if (mask & FT_PURGE_RX) {
        rx_.clear();
        unanswered_ = 0;
        r = ftdi_tciflush(ctx); // the chip's receive FIFO and libftdi's buffer
    }
    if ((mask & FT_PURGE_TX) && ftdi_tcoflush(ctx) < 0) r = -1;
    return result(r);
}

int UsbFtdiDriver::poll_locked() {
    if (!open_ctx_) return -1;
    int n = rx_.fill_from(open_ctx_.get());
    if (n > 0) unanswered_ -= std::min(unanswered_, static_cast<uint32_t>(n));
    if (n > 0 && event_) event_->signal();
    return n;
}

bool UsbFtdiDriver::poll_rx() {
    std::lock_guard lock(mutex_);
    return open_ctx_ && poll_locked() > 0;
}

AutoResetEvent* UsbFtdiDriver::rx_event() {
    std::lock_guard lock(mutex_);
    return event_;
}

FT_STATUS UsbFtdiDriver::FT_GetStatus(FT_HANDLE h, uint32_t* rx_waiting, uint32_t* tx_waiting,
                                      uint32_t* event_status) {
    std::lock_guard lock(mutex_);
    if (!held(h)) return FT_INVALID_HANDLE;
    if (!rx_waiting || !tx_waiting || !event_status) return FT_INVALID_PARAMETER;
    // Only what the backend holds counts, unless characters written are
    // still unanswered: then the chip is asked once, so an echo that came
    // after its wait ran out is still found (and discarded by the link's
    // receive preparation). Otherwise preparing to receive costs no USB
    // transfer: a bit is one write and the read that brings its echo.
    if (rx_.size() == 0 && unanswered_ > 0 && poll_locked() < 0) return FT_IO_ERROR;
    *rx_waiting = static_cast<uint32_t>(rx_.size());
    *tx_waiting = 0; // libftdi's writes return when the chip has taken the bytes
    *event_status = 0;
    return FT_OK;
}

FT_STATUS UsbFtdiDriver::FT_Read(FT_HANDLE h, uint8_t* buf, uint32_t count, uint32_t* returned) {
    std::lock_guard lock(mutex_);
    if (returned) *returned = 0;
    if (!held(h)) return FT_INVALID_HANDLE;
    if (!returned || (!buf && count > 0)) return FT_INVALID_PARAMETER;
    if (count == 0) return FT_OK;
    auto deadline = clock().elapsed() + std::chrono::milliseconds(read_timeout_ms_);
    uint32_t got = 0;
    while (true) {
        got += static_cast<uint32_t>(rx_.take(buf + got, count - got));
        if (got == count || clock().elapsed() >= deadline) break;
        int polled = poll_locked();
        if (polled < 0) {
            *returned = got;
            return FT_IO_ERROR;
        }
        if (polled == 0) clock().sleep(READ_POLL_PAUSE);
    }
    *returned = got;
    return FT_OK;
}

FT_STATUS UsbFtdiDriver::FT_Write(FT_HANDLE h, const uint8_t* buf, uint32_t count,
                                  uint32_t* written) {
    std::lock_guard lock(mutex_);
    if (written) *written = 0;
    ftdi_context* ctx = held(h);
    if (!ctx) return FT_INVALID_HANDLE;
    if (!written || (!buf && count > 0)) return FT_INVALID_PARAMETER;
    if (count == 0) return FT_OK;
    int r = ftdi_write_data(ctx, buf, static_cast<int>(count));
    if (r < 0) return FT_IO_ERROR;
    *written = static_cast<uint32_t>(r);
    unanswered_ += *written;
    return FT_OK;
}

FT_STATUS UsbFtdiDriver::set_line(FT_HANDLE h, bool rts, int level) {
    std::lock_guard lock(mutex_);
    ftdi_context* ctx = held(h);
    if (!ctx) return FT_INVALID_HANDLE;
    return result(rts ? ftdi_setrts(ctx, level) : ftdi_setdtr(ctx, level));
}

FT_STATUS UsbFtdiDriver::FT_SetRts(FT_HANDLE h) {
    return set_line(h, true, 1);
}

FT_STATUS UsbFtdiDriver::FT_ClrRts(FT_HANDLE h) {
    return set_line(h, true, 0);
}

FT_STATUS UsbFtdiDriver::FT_SetDtr(FT_HANDLE h) {
    return set_line(h, false, 1);
}

FT_STATUS UsbFtdiDriver::FT_ClrDtr(FT_HANDLE h) {
    return set_line(h, false, 0);
}

FT_STATUS UsbFtdiDriver::FT_Close(FT_HANDLE h) {
    std::lock_guard lock(mutex_);
    ftdi_context* ctx = held(h);
    if (!ctx) return FT_INVALID_HANDLE;
    // Releasing the interface hands the chip back to the kernel's driver.
    int r = ftdi_usb_close(ctx);
    open_ctx_.reset();
    event_ = nullptr;
    rx_.clear();
    unanswered_ = 0;
    return result(r);
}

std::string UsbFtdiDriver::opened_serial(FT_HANDLE h) {
    std::lock_guard lock(mutex_);
    return held(h) ? open_serial_ : std::string();
}

} // namespace selvane
