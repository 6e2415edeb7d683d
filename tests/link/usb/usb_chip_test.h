#pragma once

// A test of the "usb" backend against emulated chips: the real libftdi1 and
// libusb code runs down to the device files, in virtual time. Plug chips in
// with add_chip, then open the link with start().

#include "emulated_ftdi_chip.h"
#include "link/ftdi_link.h"
#include "link/usb_ftdi_driver.h"
#include "support/test_support.h"

#include <memory>

namespace selvane::test {

class UsbChipTest : public VirtualTimeTest {
  protected:
    void SetUp() override {
        testbed = std::make_unique<FtdiTestbed>();
        // Without the preload library libusb would look at the real /dev and
        // /sys: fail rather than test nothing.
        ASSERT_TRUE(in_umockdev()) << "the usb tests must run under umockdev-wrapper "
                                      "(LD_PRELOAD=libumockdev-preload.so.0)";
        // Each poll that finds nothing lets a millisecond of virtual time pass.
        driver = std::make_unique<UsbFtdiDriver>(std::chrono::milliseconds(1));
        ftdi_set_port(driver.get());
    }

    ~UsbChipTest() override {
        ftdi_link_reset();
        ftdi_set_port(nullptr);
        driver.reset(); // closes the device files before the test bed goes
    }

    EmulatedFtdiChip& add_chip(const std::string& description, const sim::SimBusConfig& bus = {}) {
        return testbed->add_chip(description, bus);
    }

    static sim::SimBusConfig bus_with(std::vector<sim::SimNodeConfig> nodes,
                                      sim::LineMode line = sim::LineMode::Ok) {
        sim::SimBusConfig bus;
        bus.nodes = std::move(nodes);
        bus.line = line;
        return bus;
    }

    static sim::SimNodeConfig node(uint16_t adr, uint16_t type = 0xFFFF) {
        sim::SimNodeConfig n;
        n.adr = adr;
        n.type = type;
        return n;
    }

    std::unique_ptr<FtdiTestbed> testbed;
    std::unique_ptr<UsbFtdiDriver> driver;
};

} // namespace selvane::test
