// Broken telegrams, bad lines and failing nodes: what the host sees, and how
// the nodes get back in step.

#include "bus/bus_bits.h"
#include "bus/bus_crc.h"
#include "bus/bus_telegrams.h"
#include "support/sim_bus_test.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace selvane;
using namespace selvane::sim;

namespace {

class SimFramingTest : public test::SimBusTest {
  protected:
    void SetUp() override {
        SimNodeConfig n = node(0x0042);
        n.registers[0x1010] = 0x5A;
        config.nodes = {n};
    }

    // Sends request bytes and a CRC that is off by crc_error.
    static void send_request(std::initializer_list<uint8_t> bytes, uint16_t crc_error = 0) {
        uint32_t crc = BUS_CRC_START;
        for (uint8_t b : bytes) {
            bus_byte(b);
            crc = crc16_fold(crc, b);
        }
        crc ^= crc_error;
        bus_byte(crc & 0xFF);
        bus_byte((crc >> 8) & 0xFF);
    }
    static int read_probe() { return bus_read_reg(0x0042, 0x1010); }
    bool node_in_step() {
        return driver->with_bus([](SimBus& bus) { return bus.nodes()[0].in_step(); });
    }

    SimBusConfig config;
};

TEST_F(SimFramingTest, BrokenRequestsAreIgnoredUntilTheIdleSequence) {
    start(config);
    struct Case {
        const char* what;
        void (*send)();
    };
    const Case cases[] = {
        {"CRC fault",
         [] {
             send_request({4, 0x42, 0x00, 0x10, 0x10}, 0x0001);
         }},
        {"unknown kind",
         [] {
             send_request({9, 0x42, 0x00});
         }},
        {"reply cut short by a 0",
         [] {
             send_request({4, 0x42, 0x00, 0x10, 0x10});
             bus_byte(0xFF);
             bus_bit(0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bus_reset();
        ASSERT_EQ(read_probe(), 0x5A);
        c.send();
        EXPECT_FALSE(node_in_step());
        EXPECT_EQ(read_probe(), -1);
        bus_reset();
        EXPECT_EQ(read_probe(), 0x5A);
    }
}

TEST_F(SimFramingTest, LostNodeNeeds72OnesInARow) {
    start(config);
    send_request({4, 0x42, 0x00, 0x10, 0x10}, 0x0100);
    for (int i = 0; i < 71; ++i) bus_bit(1);
    bus_bit(0); // breaks the run
    for (int i = 0; i < 71; ++i) bus_bit(1);
    EXPECT_FALSE(node_in_step());
    bus_bit(1);
    EXPECT_TRUE(node_in_step());
    EXPECT_EQ(read_probe(), 0x5A);
}

TEST_F(SimFramingTest, EchoErrorsMisleadOnlyTheHost) {
    config.bit_error_rate = 1.0;
    auto& drv = start(config);
    bus_reset();
    // Every echo is misread, so the read-back fails, but the node saw the
    // true line and stored the byte.
    EXPECT_EQ(bus_write_reg(0x0042, 0x1010, 0x11), -1);
    drv.with_bus([](SimBus& bus) { bus.set_bit_error_rate(0.0); });
    EXPECT_TRUE(node_in_step());
    EXPECT_EQ(read_probe(), 0x11);
}

TEST_F(SimFramingTest, OccasionalEchoErrorsFailSomeReadsAndNeverDesync) {
    config.bit_error_rate = 0.005;
    config.seed = 3;
    start(config);
    int good = 0, failed = 0;
    for (int i = 0; i < 40; ++i) {
        bus_reset();
        int v = read_probe();
        (v == 0x5A ? good : failed) += 1;
        EXPECT_TRUE(v == 0x5A || v == -1) << v;
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(good, 0);
    EXPECT_TRUE(node_in_step());
}

TEST_F(SimFramingTest, LineWithoutEcho) {
    config.line = LineMode::NoEcho;
    auto& drv = start(config);
    EXPECT_EQ(bus_reset(), -1);
    EXPECT_EQ(bus_search(0, 0, -1), -1);
    EXPECT_EQ(read_probe(), -1);
    // The nodes heard nothing and were not disturbed.
    drv.with_bus([](SimBus& bus) { bus.set_line_mode(LineMode::Ok); });
    EXPECT_EQ(read_probe(), 0x5A);
}

TEST_F(SimFramingTest, LineHeldLow) {
    config.line = LineMode::Low;
    auto& drv = start(config);
    EXPECT_EQ(bus_reset(), 0x00);
    EXPECT_EQ(bus_search(0, 0x1000, 0x1000), 0); // a short answers every search
    EXPECT_EQ(read_probe(), -1);
    drv.with_bus([](SimBus& bus) { bus.set_line_mode(LineMode::Ok); });
    bus_reset();
    EXPECT_EQ(read_probe(), 0x5A);
}

TEST_F(SimFramingTest, SilentNodeAnswersItsFirstTelegramsOnly) {
    config.nodes[0].silent_after = 3;
    config.nodes[0].raw = {{0x01, 0x02}};
    start(config);
    bus_reset();
    // Searches and triggers do not count.
    EXPECT_EQ(bus_search(0, 0x0042, 0x0042), 0);
    bus_trigger(0, BUS_KIND_TRIGGER, 0, 10);
    uint8_t buf[2];
    EXPECT_EQ(bus_read(0x0042, BUS_KIND_READ2, buf), 0); // 1
    EXPECT_EQ(bus_write_reg(0x0042, 0x1010, 0x22), 0);   // 2 and 3
    EXPECT_EQ(read_probe(), -1);
    EXPECT_EQ(bus_search(0, 0x0042, 0x0042), 1);
    bus_reset();
    EXPECT_EQ(bus_read(0x0042, BUS_KIND_READ2, buf), -1);
}

} // namespace
