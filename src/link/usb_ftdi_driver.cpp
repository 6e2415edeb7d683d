#include "link/usb_ftdi_driver.h"

#include "link/clock.h"
#include "link/usb_access_notice.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>

namespace selvane {

namespace {

PortStatus result(int libftdi_status) {
    return libftdi_status < 0 ? PortStatus::Failed : PortStatus::Ok;
}

// libftdi's results of ftdi_usb_open_dev that mean the chip could not be had.
constexpr int OPEN_REFUSED = -4;
constexpr int KERNEL_KEEPS_IT = -8;

} // namespace

UsbFtdiDriver::UsbFtdiDriver(std::chrono::nanoseconds poll_pause) : poll_pause_(poll_pause) {}

UsbFtdiDriver::~UsbFtdiDriver() {
    if (open_ctx_) ftdi_usb_close(open_ctx_.get());
}

void UsbFtdiDriver::notice_once(libusb_device* dev) {
    std::string name = usb_device_name(dev);
    if (noticed_.insert(name).second) usb_access_notice(name);
}

PortStatus UsbFtdiDriver::list(std::vector<AdapterInfo>& adapters) {
    std::lock_guard lock(mutex_);
    adapters.clear();
    // A context of its own, never the open adapter's, and a fresh listing
    // every time, so adapters plugged in since are found.
    FtdiContextPtr ctx = ftdi_context_new();
    if (!ctx) return PortStatus::Failed;
    UsbDeviceList devices(ctx.get());
    if (devices.count() < 0) return PortStatus::Failed;
    for (int i = 0; i < devices.count(); ++i) {
        AdapterInfo info;
        switch (devices.adapter(i, info)) {
        case UsbReadResult::Ok: adapters.push_back(info); break;
        case UsbReadResult::NoAccess: notice_once(devices.device(i)); break;
        case UsbReadResult::Failed: break;
        }
    }
    return PortStatus::Ok;
}

PortStatus UsbFtdiDriver::open(const AdapterKey& key, AdapterInfo& opened) {
    std::lock_guard lock(mutex_);
    if (open_ctx_) return PortStatus::InUse; // one adapter at a time, as the link holds one
    FtdiContextPtr ctx = ftdi_context_new();
    if (!ctx) return PortStatus::NotFound;
    // The kernel's serial driver lets go of the chip while we hold it and
    // takes it back when we release it, so its tty returns for others.
    ctx->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;

    PortStatus status = PortStatus::NotFound;
    {
        UsbDeviceList devices(ctx.get());
        for (int i = 0; i < devices.count(); ++i) {
            libusb_device* dev = devices.device(i);
            AdapterInfo info;
            if (UsbReadResult read = devices.adapter(i, info); read != UsbReadResult::Ok) {
                if (read == UsbReadResult::NoAccess) notice_once(dev);
                continue;
            }
            if (adapter_field(info, key.field) != key.value) continue;
            // The first device in listing order that the key names opens.
            int r = ftdi_usb_open_dev(ctx.get(), dev);
            if (r == 0) {
                status = PortStatus::Ok;
                opened = info;
            } else {
                if (r == KERNEL_KEEPS_IT || (r == OPEN_REFUSED && usb_open_denied(dev)))
                    notice_once(dev);
                status = PortStatus::InUse;
            }
            break;
        }
    }
    if (status != PortStatus::Ok) return status;
    open_ctx_ = std::move(ctx);
    rx_.clear();
    unanswered_ = 0;
    return PortStatus::Ok;
}

PortStatus UsbFtdiDriver::close() {
    std::lock_guard lock(mutex_);
    if (!open_ctx_) return PortStatus::NotOpen;
    // Releasing the interface hands the chip back to the kernel's driver.
    int r = ftdi_usb_close(open_ctx_.get());
    open_ctx_.reset();
    rx_.clear();
    unanswered_ = 0;
    return result(r);
}

PortStatus UsbFtdiDriver::apply(ftdi_context* ctx, const LineParameter& parameter) {
    struct Apply {
        ftdi_context* ctx;
        PortStatus operator()(const Baud& p) {
            return result(ftdi_set_baudrate(ctx, static_cast<int>(p.rate)));
        }
        PortStatus operator()(const Framing& p) {
            if (p.data_bits != 7 && p.data_bits != 8) return PortStatus::Invalid;
            // Parity none, odd, even, mark and space are 0 to 4 in both interfaces.
            return result(
                ftdi_set_line_property(ctx, p.data_bits == 7 ? BITS_7 : BITS_8,
                                       p.stop_bits == StopBits::One ? STOP_BIT_1 : STOP_BIT_2,
                                       static_cast<ftdi_parity_type>(p.parity)));
        }
        PortStatus operator()(const Timeouts& p) {
            // libftdi applies them to each USB transfer.
            ctx->usb_read_timeout = static_cast<int>(p.read_ms);
            ctx->usb_write_timeout = static_cast<int>(p.write_ms);
            return PortStatus::Ok;
        }
        PortStatus operator()(const Flow& p) {
            switch (p.mode) {
            case FlowControl::None: return result(ftdi_setflowctrl(ctx, SIO_DISABLE_FLOW_CTRL));
            case FlowControl::RtsCts: return result(ftdi_setflowctrl(ctx, SIO_RTS_CTS_HS));
            case FlowControl::DtrDsr: return result(ftdi_setflowctrl(ctx, SIO_DTR_DSR_HS));
            case FlowControl::XonXoff: return result(ftdi_setflowctrl_xonxoff(ctx, p.xon, p.xoff));
            }
            return PortStatus::Invalid;
        }
        PortStatus operator()(const Latency& p) {
            return result(ftdi_set_latency_timer(ctx, p.ms));
        }
        PortStatus operator()(const TransferSize& p) {
            auto valid = [](uint32_t size) {
                return size >= 64 && size <= 65536 && size % 64 == 0;
            };
            if (!valid(p.in) || !valid(p.out)) return PortStatus::Invalid;
            if (ftdi_read_data_set_chunksize(ctx, p.in) < 0) return PortStatus::Failed;
            return result(ftdi_write_data_set_chunksize(ctx, p.out));
        }
    };
    return std::visit(Apply{ctx}, parameter);
}

PortStatus UsbFtdiDriver::configure(const LineParameter& parameter) {
    std::lock_guard lock(mutex_);
    if (!open_ctx_) return PortStatus::NotOpen;
    return apply(open_ctx_.get(), parameter);
}

PortStatus UsbFtdiDriver::latency(uint8_t& ms) {
    std::lock_guard lock(mutex_);
    if (!open_ctx_) return PortStatus::NotOpen;
    unsigned char value = 0;
    if (ftdi_get_latency_timer(open_ctx_.get(), &value) < 0) return PortStatus::Failed;
    ms = value;
    return PortStatus::Ok;
}

PortStatus UsbFtdiDriver::set_modem_line(ModemLine line, bool asserted) {
    std::lock_guard lock(mutex_);
    if (!open_ctx_) return PortStatus::NotOpen;
    int level = asserted ? 1 : 0;
    return result(line == ModemLine::Rts ? ftdi_setrts(open_ctx_.get(), level)
                                         : ftdi_setdtr(open_ctx_.get(), level));
}

PortStatus UsbFtdiDriver::write(const uint8_t* bytes, size_t count, size_t& written) {
    std::lock_guard lock(mutex_);
    written = 0;
    if (!open_ctx_) return PortStatus::NotOpen;
    if (count == 0) return PortStatus::Ok;
    int r = ftdi_write_data(open_ctx_.get(), bytes, static_cast<int>(count));
    if (r < 0) return PortStatus::Failed;
    written = static_cast<size_t>(r);
    unanswered_ += static_cast<uint32_t>(r);
    return PortStatus::Ok;
}

int UsbFtdiDriver::poll_locked() {
    if (!open_ctx_) return -1;
    int n = rx_.fill_from(open_ctx_.get());
    if (n > 0) unanswered_ -= std::min(unanswered_, static_cast<uint32_t>(n));
    return n;
}

bool UsbFtdiDriver::poll_rx() {
    std::lock_guard lock(mutex_);
    return open_ctx_ && poll_locked() > 0;
}

PortStatus UsbFtdiDriver::read(uint8_t* bytes, size_t max, std::chrono::nanoseconds timeout,
                               size_t& got) {
    got = 0;
    const auto deadline = clock().elapsed() + timeout;
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (!open_ctx_) return PortStatus::NotOpen;
            got = rx_.take(bytes, max);
            if (got > 0 || clock().elapsed() >= deadline) return PortStatus::Ok;
            int polled = poll_locked();
            if (polled < 0) return PortStatus::Failed;
            if (polled > 0) continue;
        }
        // Nothing came: the lock is free for the main thread meanwhile.
        clock().sleep(poll_pause_);
    }
}

PortStatus UsbFtdiDriver::waiting(size_t& count) {
    std::lock_guard lock(mutex_);
    count = 0;
    if (!open_ctx_) return PortStatus::NotOpen;
    // Only what the backend holds counts, unless characters written are
    // still unanswered: then the chip is asked once, so an echo that came
    // after its wait ran out is still found (and discarded by the link's
    // receive preparation). Otherwise preparing to receive costs no USB
    // transfer: a bit is one write and the read that brings its echo.
    if (rx_.size() == 0 && unanswered_ > 0 && poll_locked() < 0) return PortStatus::Failed;
    count = rx_.size();
    return PortStatus::Ok;
}

PortStatus UsbFtdiDriver::purge() {
    std::lock_guard lock(mutex_);
    if (!open_ctx_) return PortStatus::NotOpen;
    rx_.clear();
    unanswered_ = 0;
    int r = ftdi_tciflush(open_ctx_.get()); // the chip's receive FIFO and libftdi's buffer
    if (ftdi_tcoflush(open_ctx_.get()) < 0) r = -1;
    return result(r);
}

} // namespace selvane
