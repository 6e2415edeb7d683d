#include "bus/bus_bits.h"
#include "bus/bus_burst.h"

#include "bus_test.h"
#include "support/sim_bus_test.h"

#include <gtest/gtest.h>

using namespace selvane;
using test::bytes_of;

namespace {

class BusBitsTest : public test::ScriptedBusTest {};

TEST_F(BusBitsTest, EchoAboveF8ReadsOne) {
    const std::pair<int, int> cases[] = {{0xFF, 1}, {0xFE, 1}, {0xF9, 1},
                                         {0xF8, 0}, {0xF0, 0}, {0x00, 0}};
    for (auto [echo, bit] : cases) {
        adapter.echo = [echo = echo](size_t, uint8_t) { return echo; };
        EXPECT_EQ(bus_bit(1), bit) << std::hex << echo;
    }
}

TEST_F(BusBitsTest, BitsGoOutAsTheirCharacters) {
    EXPECT_EQ(bus_bit(0), 0);
    EXPECT_EQ(bus_bit(1), 1);
    EXPECT_EQ(bus_bit(-5), 1);
    EXPECT_EQ(adapter.sent, (std::vector<uint8_t>{0xF0, 0xFE, 0xFE}));
}

TEST_F(BusBitsTest, ByteComesBackAsTheLineSawIt) {
    EXPECT_EQ(bus_byte(0xA5), 0xA5);
    EXPECT_EQ(bytes_of(adapter.sent), std::vector<uint8_t>{0xA5});
    EXPECT_EQ(bus_byte(0x1FF), 0xFF);                    // only the low byte is sent
    adapter.echo = [](size_t, uint8_t) { return 0xF0; }; // a node pulls every slot
    EXPECT_EQ(bus_byte(0xFF), 0x00);
}

TEST_F(BusBitsTest, LostEchoEndsTheByteWithOneBusErrorLine) {
    adapter.echo = [](size_t i, uint8_t sent) { return i == 2 ? -1 : sent; };
    double before = elapsed_ms();
    testing::internal::CaptureStdout();
    EXPECT_EQ(bus_byte(0xFF), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "BUSFEHLER beim Senden!\n");
    EXPECT_EQ(adapter.sent.size(), 3u);
    EXPECT_NEAR(elapsed_ms() - before, FTDI_RX_WAIT_MS, 0.01);
}

TEST_F(BusBitsTest, IdleSequenceIsEightyReadSlots) {
    adapter.echo = [](size_t i, uint8_t sent) { return i == 79 ? 0xF0 : sent; };
    EXPECT_EQ(bus_reset(), 0xFE); // the last byte read comes back
    EXPECT_EQ(adapter.sent, std::vector<uint8_t>(80, 0xFE));
}

TEST_F(BusBitsTest, IdleSequenceStopsAtTheFirstFailure) {
    adapter.echo = [](size_t, uint8_t) { return -1; };
    testing::internal::CaptureStdout();
    EXPECT_EQ(bus_reset(), -1);
    testing::internal::GetCapturedStdout();
    // A batch goes out whole; the result is the same.
    EXPECT_EQ(adapter.sent.size(), bus_burst() ? 80u : 1u);
}

TEST_F(BusBitsTest, TraceSeesEveryExchange) {
    std::vector<std::pair<uint8_t, int>> seen;
    bus_set_trace([&](uint8_t sent, int echo) { seen.emplace_back(sent, echo); });
    adapter.echo = [](size_t i, uint8_t sent) { return i == 1 ? -1 : sent; };
    bus_bit(0);
    bus_bit(1);
    bus_set_trace(nullptr);
    EXPECT_EQ(seen, (std::vector<std::pair<uint8_t, int>>{{0xF0, 0xF0}, {0xFE, -1}}));
}

class BusBitsSimTest : public test::SimBusTest {};

TEST_F(BusBitsSimTest, FailedWriteIsMinusTwoAfterTheLinkBeeped) {
    auto& drv = start();
    drv.fail("FT_Write", 3); // the third bit; opening the link writes nothing
    testing::internal::CaptureStdout();
    EXPECT_EQ(bus_byte(0x00), -2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "BUSFEHLER beim Senden!\n");
    EXPECT_EQ(sounds.sounds(), std::vector<SysSound>{SysSound::Default});
}

TEST_F(BusBitsSimTest, HeldLowLineReadsZeroAtFullSpeed) {
    sim::SimBusConfig config;
    config.line = sim::LineMode::Low;
    start(config);
    EXPECT_EQ(bus_reset(), 0x00);
    EXPECT_NEAR(elapsed_ms(), 80 * 1.0417, 0.01);
}

} // namespace
