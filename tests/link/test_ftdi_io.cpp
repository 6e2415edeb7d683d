#include "link/ftdi_link.h"

#include "support/sim_bus_test.h"

#include <gtest/gtest.h>

using namespace selvane;

namespace {

class FtdiIoTest : public test::SimBusTest {};

TEST_F(FtdiIoTest, EchoArrivesWithinOneCharacterTime) {
    start();
    uint8_t ch = 0xFE;
    ftdi_rx_begin(1);
    EXPECT_EQ(ftdi_write(&ch, 1), 0);
    EXPECT_EQ(ftdi_rx_wait(), 1);
    EXPECT_EQ(ftdi_link.ftdi_rx_count, 1);
    EXPECT_EQ(ftdi_link.ftdi_rx_buf[0], 0xFE);
    EXPECT_NEAR(elapsed_ms(), 1.0417, 0.001);
}

TEST_F(FtdiIoTest, OnlyTheWantedBytesAreStored) {
    start();
    const uint8_t chars[] = {0xFE, 0xF0, 0xFE};
    ftdi_rx_begin(1);
    ASSERT_EQ(ftdi_write(chars, 3), 0);
    EXPECT_EQ(ftdi_rx_wait(), 3);
    EXPECT_EQ(ftdi_link.ftdi_rx_count, 1);
    EXPECT_EQ(ftdi_link.ftdi_rx_want, 0);
}

TEST_F(FtdiIoTest, RxBeginDiscardsStaleInput) {
    start();
    const uint8_t chars[] = {0xF0, 0xF0};
    ASSERT_EQ(ftdi_write(chars, 2), 0); // echoes left unread
    ftdi_rx_begin(1);
    EXPECT_EQ(ftdi_rx_wait(), 0); // neither the bytes nor the old signal remain
    EXPECT_EQ(ftdi_link.ftdi_rx_count, 0);
}

TEST_F(FtdiIoTest, NoEchoCostsTheFullWait) {
    sim::SimBusConfig config;
    config.line = sim::LineMode::NoEcho;
    start(config);
    uint8_t ch = 0xFE;
    ftdi_rx_begin(1);
    ASSERT_EQ(ftdi_write(&ch, 1), 0);
    double before = elapsed_ms();
    EXPECT_EQ(ftdi_rx_wait(), 0);
    EXPECT_NEAR(elapsed_ms() - before, FTDI_RX_WAIT_MS, 0.001);
}

TEST_F(FtdiIoTest, FailedReadPurgesAndReturnsNothing) {
    auto& drv = start();
    uint8_t ch = 0xFE;
    ftdi_rx_begin(1);
    ftdi_write(&ch, 1);
    drv.fail("FT_Read");
    EXPECT_EQ(ftdi_rx_wait(), 0);
    EXPECT_EQ(ftdi_link.ftdi_rx_count, 0);
    size_t waiting = 1;
    drv.waiting(waiting);
    EXPECT_EQ(waiting, 0u);
}

TEST_F(FtdiIoTest, WriteOfNothingNeedsNoDriver) {
    auto& drv = start();
    drv.fail("FT_Write");
    EXPECT_EQ(ftdi_write(nullptr, 0), 0);
    EXPECT_TRUE(sounds.sounds().empty());
}

TEST_F(FtdiIoTest, FailedWriteBeepsPurgesAndShowsNothing) {
    auto& drv = start();
    const uint8_t chars[] = {0xF0, 0xF0};
    ftdi_write(chars, 2); // leaves two echoes for the purge to remove
    drv.fail("FT_Write");
    uint8_t ch = 0xFE;
    EXPECT_EQ(ftdi_write(&ch, 1), -1);
    EXPECT_EQ(sounds.sounds(), std::vector<SysSound>{SysSound::Default});
    EXPECT_TRUE(reports.reports().empty());
    size_t waiting = 1;
    drv.waiting(waiting);
    EXPECT_EQ(waiting, 0u);
}

TEST_F(FtdiIoTest, ModemLinesFollowTheLevel) {
    auto& drv = start();
    EXPECT_EQ(ftdi_set_rts(0), 0);
    EXPECT_EQ(ftdi_set_dtr(0), 0);
    EXPECT_TRUE(drv.settings().rts && drv.settings().dtr);
    EXPECT_EQ(ftdi_set_rts(1), 0);
    EXPECT_EQ(ftdi_set_dtr(7), 0);
    EXPECT_FALSE(drv.settings().rts || drv.settings().dtr);
}

struct LineFailCase {
    const char* op;
    int (*call)(int);
    int level;
    const char* message;
};

TEST_F(FtdiIoTest, FailedLineChangeIsAnError) {
    const LineFailCase cases[] = {
        {"FT_SetRts", ftdi_set_rts, 0, "SetRTS failed! (CRTS)"},
        {"FT_ClrRts", ftdi_set_rts, 1, "SetRTS failed! (CRTS)"},
        {"FT_SetDtr", ftdi_set_dtr, 0, "SetDTR failed! (CDTR)"},
        {"FT_ClrDtr", ftdi_set_dtr, 1, "SetDTR failed! (CDTR)"},
    };
    auto& drv = start();
    for (const auto& c : cases) {
        drv.fail(c.op);
        reports.clear();
        EXPECT_EQ(c.call(c.level), -1) << c.op;
        ASSERT_EQ(reports.reports().size(), 1u) << c.op;
        EXPECT_EQ(reports.reports()[0].text, c.message);
        EXPECT_EQ(reports.reports()[0].level, ERR_ERROR);
    }
}

TEST_F(FtdiIoTest, LatencyReadOut) {
    auto& drv = start();
    EXPECT_EQ(ftdi_get_latency(), 2);
    drv.fail("FT_GetLatencyTimer");
    EXPECT_EQ(ftdi_get_latency(), -1);
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].text, "FT_GetLatencyTimer() failed");
}

TEST_F(FtdiIoTest, ListMatchesByPrefixExactly) {
    sim::SimBusConfig config;
    config.adapters = {{"Seriell-ZX", "A1", "1-2"},
                       {"seriell-zx"},
                       {"Seriell-ZX2"},
                       {"Seriell"},
                       {"FT232R USB UART"}};
    install(config);
    char out[FTDI_DESC_SIZE];
    std::vector<AdapterInfo> seen;
    EXPECT_EQ(ftdi_list("Seriell-ZX", out, [&](const AdapterInfo& a) { seen.push_back(a); }), 2);
    EXPECT_EQ(seen, (std::vector<AdapterInfo>{{"Seriell-ZX", "A1", "1-2"}, {"Seriell-ZX2"}}));
    EXPECT_STREQ(out, "Seriell-ZX2");
    EXPECT_EQ(ftdi_list(nullptr, out), 5);
    EXPECT_EQ(ftdi_list("", out), 5);
    driver->fail("FT_ListDevices");
    EXPECT_EQ(ftdi_list("Seriell", out), -1);
}

} // namespace
