// The emulated chip's time rules, and what the usb backend's bit exchange
// costs under them, in virtual time.

#include "bus/bus_bits.h"
#include "bus/bus_burst.h"
#include "bus/bus_telegrams.h"
#include "usb_chip_test.h"

#include <gtest/gtest.h>

#include <vector>

using namespace selvane;
using namespace selvane::test;
using std::chrono::duration;
using std::chrono::milliseconds;

namespace {

const ChipTiming timing; // 9600 baud, 0.5 ms per bulk OUT
const double CHAR_MS = 10.0 / 9.6;
const double WRITE_MS = 0.5;

class ChipTimingTest : public UsbChipTest {
  protected:
    EmulatedFtdiChip& start(const sim::SimBusConfig& bus = {}) {
        EmulatedFtdiChip& chip = add_chip("Seriell-ZX", bus);
        chip.keep_time(timing);
        EXPECT_EQ(ftdi_open(), 0); // sets the latency timer to 2 ms
        return chip;
    }

    size_t waiting() {
        size_t count = 0;
        EXPECT_EQ(driver->waiting(count), PortStatus::Ok);
        return count;
    }
    void write(const uint8_t* chars, size_t count) {
        size_t written = 0;
        ASSERT_EQ(driver->write(chars, count, written), PortStatus::Ok);
    }
};

TEST_F(ChipTimingTest, InWithNothingWaitingEndsWithTheLatencyTimer) {
    EmulatedFtdiChip& chip = start();
    double t0 = elapsed_ms();
    int before = chip.bulk_transfers();
    EXPECT_FALSE(driver->poll_rx());
    EXPECT_DOUBLE_EQ(elapsed_ms() - t0, 2.0);
    EXPECT_FALSE(driver->poll_rx()); // the timer started again with the packet
    EXPECT_DOUBLE_EQ(elapsed_ms() - t0, 4.0);
    EXPECT_EQ(chip.bulk_transfers() - before, 2);
}

TEST_F(ChipTimingTest, EchoesWaitForTheTimerOrAFullPacket) {
    start();
    driver->poll_rx(); // the timer starts now
    double t0 = elapsed_ms();
    const uint8_t one = 0xFE;
    write(&one, 1);
    EXPECT_DOUBLE_EQ(elapsed_ms() - t0, WRITE_MS);
    EXPECT_TRUE(driver->poll_rx()); // the echo came after 1.54 ms, the packet at 2 ms
    EXPECT_DOUBLE_EQ(elapsed_ms() - t0, 2.0);
    EXPECT_EQ(waiting(), 1u);
    driver->purge();

    ASSERT_EQ(driver->configure(Latency{100}), PortStatus::Ok);
    driver->poll_rx(); // nothing, 100 ms later; the timer starts again
    t0 = elapsed_ms();
    std::vector<uint8_t> eighty(80, 0xFE);
    write(eighty.data(), 80);
    EXPECT_TRUE(driver->poll_rx()); // 62 echoes fill a packet before the timer runs out
    EXPECT_NEAR(elapsed_ms() - t0, WRITE_MS + 62 * CHAR_MS, 1e-3);
    EXPECT_EQ(waiting(), 62u);
    double packet = elapsed_ms();
    EXPECT_TRUE(driver->poll_rx()); // the other 18 wait for the timer
    EXPECT_DOUBLE_EQ(elapsed_ms() - packet, 100.0);
    EXPECT_EQ(waiting(), 80u);
}

// Each bit is one write and the read that brings its echo, so it costs one
// latency period; the characters on the wire are those of the telegram, in
// either mode.
TEST_F(ChipTimingTest, BitCostsOneWriteAndOneReadOfOneLatencyPeriod) {
    EmulatedFtdiChip& chip = start(bus_with({node(0x0042)}));
    driver->poll_rx();
    double t0 = elapsed_ms();
    int before = chip.bulk_transfers();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(bus_bit(1), 1);
    EXPECT_DOUBLE_EQ(elapsed_ms() - t0, 200.0);
    EXPECT_EQ(chip.bulk_transfers() - before, 200);
}

TEST_F(ChipTimingTest, TelegramPutsTheSameCharactersOnTheWireInBothModes) {
    sim::SimNodeConfig n = node(0x0042);
    n.registers[0x1082] = 0x07;
    EmulatedFtdiChip& chip = start(bus_with({n}));
    // Kind 4, address 0042, register 1082 and their CRC, then three read bytes.
    const uint8_t request[] = {0x04, 0x42, 0x00, 0x82, 0x10, 0xA0, 0xD4, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> chars;
    for (uint8_t byte : request)
        for (int i = 7; i >= 0; --i) chars.push_back((byte >> i) & 1 ? 0xFE : 0xF0);
    for (bool burst : {false, true}) {
        bus_set_burst(burst);
        size_t before = chip.written().size();
        EXPECT_EQ(bus_read_reg(0x0042, 0x1082), 0x07) << burst;
        auto all = chip.written();
        EXPECT_EQ(std::vector<uint8_t>(all.begin() + before, all.end()), chars) << burst;
    }
    bus_set_burst(false);
}

TEST_F(ChipTimingTest, CharacterLeftInTheChipAfterAMissingEchoIsDiscarded) {
    EmulatedFtdiChip& chip = start(bus_with({}, sim::LineMode::NoEcho));
    EXPECT_EQ(bus_bit(1), -1);
    chip.receive_noise(0x00); // comes after the wait gave up
    chip.with_bus([](sim::SimBus& bus) { bus.set_line_mode(sim::LineMode::Ok); });
    EXPECT_EQ(bus_bit(1), 1); // not the 0x00
}

} // namespace
