#pragma once

// A test on a simulated bus in virtual time: build a SimBusConfig, call
// start() and the link is open on it; everything is undone afterwards.

#include "link/ftdi_link.h"
#include "sim/sim_driver.h"
#include "support/test_support.h"

#include <memory>

namespace selvane::test {

class SimBusTest : public VirtualTimeTest {
  protected:
    ~SimBusTest() override {
        ftdi_link_reset();
        ftdi_set_port(nullptr);
    }

    // Installs the simulated adapter without opening the link.
    sim::SimDriver& install(const sim::SimBusConfig& config) {
        driver = std::make_unique<sim::SimDriver>(config);
        ftdi_set_port(driver.get());
        return *driver;
    }

    // Installs the simulated adapter and opens the link on it.
    sim::SimDriver& start(const sim::SimBusConfig& config = {}) {
        install(config);
        EXPECT_EQ(ftdi_open(), 0);
        reports.clear();
        return *driver;
    }

    static sim::SimNodeConfig node(uint16_t adr, uint16_t type = 0xFFFF) {
        sim::SimNodeConfig n;
        n.adr = adr;
        n.type = type;
        return n;
    }

    std::unique_ptr<sim::SimDriver> driver;
};

} // namespace selvane::test
