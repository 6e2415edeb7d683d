#pragma once

// The "usb" adapter backend: the port on libftdi1, for FTDI adapters on USB.
// libftdi has no driver-side receive queue and nothing that tells when
// characters arrive, so the backend keeps a receive buffer of its own and a
// read polls the chip with libftdi's reads (each returns what the chip has
// within its latency timer) until characters arrive or the time is up.

#include "link/port.h"
#include "link/usb_device_list.h"
#include "link/usb_rx_queue.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace selvane {

// Pause between two polls that brought nothing. A real chip answers a poll
// only when its latency timer runs out, which paces the polls by itself;
// the pause keeps a chip that answers at once from spinning the processor.
constexpr std::chrono::microseconds USB_RX_POLL_PAUSE{250};

class UsbFtdiDriver final : public Port {
  public:
    // Pauses and time-outs pass on the process clock.
    explicit UsbFtdiDriver(std::chrono::nanoseconds poll_pause = USB_RX_POLL_PAUSE);
    ~UsbFtdiDriver() override; // closes an adapter left open

    PortStatus list(std::vector<AdapterInfo>& adapters) override;
    PortStatus open(const AdapterKey& key, AdapterInfo& opened) override;
    PortStatus close() override;
    PortStatus configure(const LineParameter& parameter) override;
    PortStatus latency(uint8_t& ms) override;
    PortStatus set_modem_line(ModemLine line, bool asserted) override;
    PortStatus write(const uint8_t* bytes, size_t count, size_t& written) override;
    PortStatus read(uint8_t* bytes, size_t max, std::chrono::nanoseconds timeout,
                    size_t& got) override;
    PortStatus waiting(size_t& count) override;
    PortStatus purge() override;

    // Asks the open chip once for received characters and keeps them; true
    // when some arrived.
    bool poll_rx();

  private:
    // One poll of the chip: the number of characters it brought, -1 on failure.
    int poll_locked();
    void notice_once(libusb_device* dev);
    PortStatus apply(ftdi_context* ctx, const LineParameter& parameter);

    const std::chrono::nanoseconds poll_pause_;
    // Guards everything below: the link's worker thread drives the adapter
    // while the main thread may list devices or close it.
    std::mutex mutex_;
    FtdiContextPtr open_ctx_; // the adapter held open; null while closed
    UsbRxQueue rx_;
    // Characters written whose echo has not come back yet; while there are
    // none, the chip holds nothing the link waits for.
    uint32_t unanswered_ = 0;
    std::set<std::string> noticed_; // devices whose access notice was written
};

} // namespace selvane
