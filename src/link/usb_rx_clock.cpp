#include "link/usb_rx_clock.h"

#include "link/auto_reset_event.h"
#include "link/usb_ftdi_driver.h"

namespace selvane {

UsbRxClock::UsbRxClock(UsbFtdiDriver& driver, Clock* base, duration poll_pause)
    : driver_(driver), base_(base ? base : &real_), poll_pause_(poll_pause) {}

bool UsbRxClock::wait(AutoResetEvent& event, duration timeout) {
    if (&event != driver_.rx_event()) return base_->wait(event, timeout);
    auto deadline = base_->elapsed() + timeout;
    while (true) {
        if (event.try_wait()) return true;
        if (base_->elapsed() >= deadline) return false;
        // A poll that brings characters signals the event, seen above.
        if (!driver_.poll_rx()) base_->sleep(poll_pause_);
    }
}

} // namespace selvane
