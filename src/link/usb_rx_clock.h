#pragma once

// The process clock of the "usb" backend. Time, pauses and every other wait
// come from a base clock; a wait on the adapter's receive event polls the
// chip instead, until characters arrive or the time is up, because libftdi
// has no thread that would signal the event.

#include "link/clock.h"

#include <chrono>

namespace selvane {

class UsbFtdiDriver;

// Pause between two polls that brought nothing. A real chip answers a poll
// only when its latency timer runs out, which paces the polls by itself;
// the pause keeps a chip that answers at once from spinning the processor.
constexpr std::chrono::microseconds USB_RX_POLL_PAUSE{250};

class UsbRxClock final : public Clock {
  public:
    // base null: real time.
    explicit UsbRxClock(UsbFtdiDriver& driver, Clock* base = nullptr,
                        duration poll_pause = USB_RX_POLL_PAUSE);

    void sleep(duration d) override { base_->sleep(d); }
    duration elapsed() override { return base_->elapsed(); }
    bool wait(AutoResetEvent& event, duration timeout) override;
    std::chrono::system_clock::time_point wall_time() override { return base_->wall_time(); }

  private:
    UsbFtdiDriver& driver_;
    RealClock real_;
    Clock* base_;
    duration poll_pause_;
};

} // namespace selvane
