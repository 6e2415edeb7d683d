#include "app/cli/cli_commands.h"
#include "app/cli/cli_jobs.h"
#include "bus/bus_bits.h"
#include "bus/bus_telegrams.h"
#include "engine/engine.h"
#include "engine/job_runner.h"
#include "engine/node_table.h"
#include "usb_chip_test.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace selvane;
using namespace selvane::test;
using sim::LineChange;
using sim::ModemLine;

namespace {

class UsbBusTest : public UsbChipTest {
  protected:
    EmulatedFtdiChip& start(const sim::SimBusConfig& bus) {
        EmulatedFtdiChip& chip = add_chip("Seriell-ZX", bus);
        EXPECT_EQ(ftdi_open(), 0);
        reports.clear();
        return chip;
    }

    static sim::SimNodeConfig node_with_register(uint16_t adr, uint16_t reg, uint8_t value) {
        sim::SimNodeConfig n = node(adr);
        n.registers[reg] = value;
        return n;
    }
};

TEST_F(UsbBusTest, ScanAndRegisterReadRunThroughTheChip) {
    start(bus_with({node(0x1234, 0x0100), node_with_register(0x0042, 0x1082, 0x07)}));
    EXPECT_EQ(bus_reset(), 0xFF);
    EXPECT_EQ(bus_search(0, 0x0000, -1), 0);     // somebody answers
    EXPECT_EQ(bus_search(0, 0x2000, -1), 1);     // nobody above 1FFF
    EXPECT_EQ(bus_search(0, 0x0043, 0x1233), 1); // nobody between the two
    EXPECT_EQ(bus_read_reg(0x0042, 0x1082), 0x07);
    EXPECT_TRUE(reports.reports().empty());
}

TEST_F(UsbBusTest, EngineJobsRunOnTheWorkerThroughTheChip) {
    add_chip("Seriell-ZX", bus_with({node(0x1234, 0x0400)}));
    bk_bustarn_reset();
    ASSERT_EQ(bk_start(), 0);
    std::vector<std::string> lines;
    auto keep = [&](const char* line) { lines.push_back(line); };
    EXPECT_EQ(wait_for_job(BK_CMD_SCAN, BK_ALL_NODES, keep), BK_RC_OK);
    EXPECT_EQ(wait_for_job(BK_CMD_READ_TYPE, 0, keep), BK_RC_OK);
    EXPECT_EQ(bk_stop(), 0);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Scan Tarn-Bus...", "-> Found Adr. 1234", "Found 1 Sensors",
                                        "Read Type of Adr. 1234", "Found Type 1024 (.dec)"}));
    EXPECT_EQ(bk_bustarn.knoten[0].typ_index, 5);
    bk_bustarn_reset();
}

TEST_F(UsbBusTest, CommandLineCommandsRunThroughTheChip) {
    start(bus_with({node_with_register(0x0042, 0x1082, 0x07)}));
    std::ostringstream out;
    cli::CliJobRunner jobs(out); // bus commands run on this thread, without jobs
    for (const char* line : {"list", "reset", "search 0 FFFF", "read-reg 42 1082"}) {
        std::string error;
        auto command = cli::parse_command(line, error);
        ASSERT_TRUE(command) << error;
        EXPECT_TRUE(cli::run_command(*command, out, jobs)) << line;
    }
    EXPECT_EQ(out.str(),
              "list: 'Seriell-ZX' 1 [Seriell-ZX serial=SZX00001]; 'FT232R USB UART' 0 []\n"
              "reset: 255\n"
              "search 0 FFFF: 0\n"
              "read-reg 42 1082: 7\n");
}

TEST_F(UsbBusTest, TriggerPulsesRtsAndDtrForItsDuration) {
    EmulatedFtdiChip& chip = start(bus_with({node(0x1234, 0x0100)}));
    auto t0 = clock.elapsed();
    EXPECT_EQ(bus_trigger(0, BUS_KIND_TRIGGER, 0, 100), 0);
    auto changes = chip.line_changes();
    ASSERT_EQ(changes.size(), 4u);
    // Asserted together after the telegram, cleared together 100 ms later.
    auto on = changes[0].at, off = changes[2].at;
    EXPECT_GT(on, t0);
    EXPECT_EQ(changes, (std::vector<LineChange>{{on, ModemLine::Rts, true},
                                                {on, ModemLine::Dtr, true},
                                                {off, ModemLine::Rts, false},
                                                {off, ModemLine::Dtr, false}}));
    EXPECT_EQ(off - on, std::chrono::milliseconds(100));
}

TEST_F(UsbBusTest, ReceiveBufferKeepsOnlyWhatWasAskedFor) {
    start(bus_with({}));
    const uint8_t three[] = {0xFF, 0xF0, 0xFF};
    ftdi_rx_begin(1);
    ASSERT_EQ(ftdi_write(three, 3), 0);
    EXPECT_EQ(ftdi_rx_wait(), 3);
    EXPECT_EQ(ftdi_link.ftdi_rx_count, 1);
    EXPECT_EQ(ftdi_link.ftdi_rx_buf[0], 0xFF);
}

TEST_F(UsbBusTest, EchoLeftFromEarlierTrafficIsDiscarded) {
    start(bus_with({}));
    const uint8_t one = 0xF0;
    ASSERT_EQ(ftdi_write(&one, 1), 0); // its echo waits in the chip
    ftdi_rx_begin(1);
    EXPECT_EQ(ftdi_rx_wait(), 0);
    EXPECT_EQ(ftdi_link.ftdi_rx_count, 0);
}

TEST_F(UsbBusTest, LineWithoutEchoTimesOutInVirtualTime) {
    start(bus_with({}, sim::LineMode::NoEcho));
    const uint8_t one = 0xFF;
    auto t0 = clock.elapsed();
    ftdi_rx_begin(1);
    ASSERT_EQ(ftdi_write(&one, 1), 0);
    EXPECT_EQ(ftdi_rx_wait(), 0);
    EXPECT_GE(clock.elapsed() - t0, std::chrono::milliseconds(FTDI_RX_WAIT_MS));
    EXPECT_LT(clock.elapsed() - t0, std::chrono::milliseconds(FTDI_RX_WAIT_MS + 2));
    EXPECT_EQ(bus_bit(1), -1); // the bit layer sees no echo
}

} // namespace
