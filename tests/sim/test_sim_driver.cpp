#include "sim/sim_driver.h"

#include "bus/bus_telegrams.h"
#include "link/auto_reset_event.h"
#include "support/sim_bus_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace selvane;
using namespace selvane::sim;
using namespace std::chrono_literals;

namespace selvane::sim {
// Readable failure messages for recorded line changes.
void PrintTo(const LineChange& c, std::ostream* os) {
    *os << "{" << c.at.count() << " ns, " << (c.line == ModemLine::Rts ? "RTS" : "DTR") << ", "
        << (c.asserted ? "on" : "off") << "}";
}
} // namespace selvane::sim

namespace {

FT_HANDLE open_driver(SimDriver& drv, const char* descr = "Seriell-ZX") {
    FT_HANDLE h = nullptr;
    EXPECT_EQ(drv.FT_OpenEx(descr, FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
    return h;
}

std::string description_at(SimDriver& drv, uint32_t index, FT_STATUS& status) {
    char buf[FT_DESC_SIZE];
    std::memset(buf, 'x', sizeof buf);
    status = drv.device_description(index, buf);
    return status == FT_OK ? std::string(buf) : std::string();
}

TEST(SimDriverListTest, CountAndDescriptionsByIndex) {
    SimBusConfig config;
    config.adapters = {"Seriell-ZX", std::string(70, 'A')};
    SimDriver drv(config);
    uint32_t count = 0;
    EXPECT_EQ(drv.device_count(count), FT_OK);
    EXPECT_EQ(count, 2u);
    FT_STATUS status;
    EXPECT_EQ(description_at(drv, 0, status), "Seriell-ZX");
    EXPECT_EQ(description_at(drv, 1, status), std::string(63, 'A'));
    description_at(drv, 2, status);
    EXPECT_NE(status, FT_OK);
}

TEST(SimDriverOpenTest, OpensByExactDescriptionOnly) {
    SimBusConfig config;
    config.adapters = {"Seriell-ZX A", "FT232R USB UART"};
    SimDriver drv(config);
    FT_HANDLE h = nullptr;
    EXPECT_EQ(drv.FT_OpenEx("Seriell-ZX", FT_OPEN_BY_DESCRIPTION, &h), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(drv.FT_OpenEx("FT232R USB UART", FT_OPEN_BY_DESCRIPTION, &h), FT_OK);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(drv.settings().description, "FT232R USB UART");
}

TEST(SimDriverOpenTest, CallsNeedTheOpenHandle) {
    SimDriver drv;
    uint8_t ms = 0;
    EXPECT_EQ(drv.FT_GetLatencyTimer(nullptr, &ms), FT_INVALID_HANDLE);
    FT_HANDLE h = open_driver(drv);
    EXPECT_EQ(drv.FT_GetLatencyTimer(h, &ms), FT_OK);
    EXPECT_EQ(ms, 16); // the chip's factory value
    EXPECT_EQ(drv.FT_Close(h), FT_OK);
    EXPECT_EQ(drv.FT_GetLatencyTimer(h, &ms), FT_INVALID_HANDLE);
    EXPECT_EQ(drv.FT_Close(h), FT_INVALID_HANDLE);
    FT_HANDLE again = open_driver(drv);
    EXPECT_NE(again, h); // a stale handle stays stale after a new open
    EXPECT_EQ(drv.FT_SetRts(h), FT_INVALID_HANDLE);
}

class SimDriverIoTest : public test::VirtualTimeTest {
  protected:
    uint32_t waiting(FT_HANDLE h) {
        uint32_t rx = 99, tx = 99, events = 99;
        EXPECT_EQ(drv.FT_GetStatus(h, &rx, &tx, &events), FT_OK);
        return rx;
    }

    SimDriver drv;
    AutoResetEvent event;
};

TEST_F(SimDriverIoTest, WriteQueuesEchoesSignalsOnceAndTakesCharacterTime) {
    FT_HANDLE h = open_driver(drv);
    ASSERT_EQ(drv.FT_SetEventNotification(h, FT_EVENT_RXCHAR, &event), FT_OK);
    const uint8_t chars[] = {0xFE, 0xF0, 0xFE};
    uint32_t written = 0;
    EXPECT_EQ(drv.FT_Write(h, chars, 3, &written), FT_OK);
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(clock.elapsed(), 3 * SIM_CHAR_TIME);
    EXPECT_TRUE(event.try_wait());
    EXPECT_FALSE(event.try_wait());
    EXPECT_EQ(waiting(h), 3u);

    uint8_t buf[8] = {};
    uint32_t got = 0;
    EXPECT_EQ(drv.FT_Read(h, buf, 2, &got), FT_OK);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buf[1], 0xF0);
    EXPECT_EQ(drv.FT_Read(h, buf, 8, &got), FT_OK); // more than there is
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(buf[0], 0xFE);
}

TEST_F(SimDriverIoTest, PurgeEmptiesTheReceiveQueue) {
    FT_HANDLE h = open_driver(drv);
    const uint8_t ch = 0xFE;
    uint32_t written = 0;
    drv.FT_Write(h, &ch, 1, &written);
    EXPECT_EQ(drv.FT_Purge(h, FT_PURGE_TX), FT_OK);
    EXPECT_EQ(waiting(h), 1u);
    EXPECT_EQ(drv.FT_Purge(h, FT_PURGE_RX), FT_OK);
    EXPECT_EQ(waiting(h), 0u);
}

TEST_F(SimDriverIoTest, NoSignalWithoutEchoOrWithoutNotification) {
    FT_HANDLE h = open_driver(drv);
    const uint8_t ch = 0xFE;
    uint32_t written = 0;
    drv.FT_Write(h, &ch, 1, &written); // no notification set yet
    ASSERT_EQ(drv.FT_SetEventNotification(h, FT_EVENT_RXCHAR, &event), FT_OK);
    drv.with_bus([](SimBus& bus) { bus.set_line_mode(LineMode::NoEcho); });
    drv.FT_Write(h, &ch, 1, &written);
    EXPECT_EQ(written, 1u);
    EXPECT_FALSE(event.try_wait());
    EXPECT_EQ(waiting(h), 1u);
}

TEST_F(SimDriverIoTest, FailedCallsDoNothing) {
    FT_HANDLE h = open_driver(drv);
    drv.fail("FT_Write");
    drv.fail("FT_Read");
    const uint8_t ch = 0xFE;
    uint32_t written = 99;
    EXPECT_EQ(drv.FT_Write(h, &ch, 1, &written), FT_IO_ERROR);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(clock.elapsed(), 0ns);
    EXPECT_EQ(waiting(h), 0u);
    uint8_t buf[4];
    uint32_t got = 99;
    EXPECT_EQ(drv.FT_Read(h, buf, 4, &got), FT_IO_ERROR);
    EXPECT_EQ(got, 0u);
}

TEST(SimDriverFailTest, EveryCallOrOnlyTheNthCounted) {
    SimDriver drv;
    drv.fail("FT_ListDevices", 2);
    drv.fail("FT_SetLatencyTimer");
    uint32_t count = 0;
    EXPECT_EQ(drv.device_count(count), FT_OK);
    EXPECT_EQ(drv.FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_IO_ERROR);
    EXPECT_EQ(drv.device_count(count), FT_OK);
    FT_HANDLE h = open_driver(drv);
    EXPECT_EQ(drv.FT_SetLatencyTimer(h, 2), FT_IO_ERROR);
    EXPECT_EQ(drv.FT_SetLatencyTimer(h, 2), FT_IO_ERROR);
    EXPECT_EQ(drv.settings().latency_ms, 16);
    EXPECT_THROW(drv.fail("FT_Frobnicate"), std::invalid_argument);
}

TEST(SimDriverFailTest, ConfiguredFaultsAndLatency) {
    SimBusConfig config;
    config.latency_ms = 4;
    config.fail = {{"FT_GetLatencyTimer", 1}};
    SimDriver drv(config);
    FT_HANDLE h = open_driver(drv);
    uint8_t ms = 0;
    EXPECT_EQ(drv.FT_GetLatencyTimer(h, &ms), FT_IO_ERROR);
    EXPECT_EQ(drv.FT_GetLatencyTimer(h, &ms), FT_OK);
    EXPECT_EQ(ms, 4);
    config.fail = {{"FT_Nothing", 0}};
    EXPECT_THROW(SimDriver{config}, std::invalid_argument);
}

class SimDriverModemLineTest : public test::SimBusTest {};

TEST_F(SimDriverModemLineTest, TriggerPulsesRtsAndDtrInVirtualTime) {
    auto& drv = start();
    auto t0 = clock.elapsed();
    bus_trigger(0, BUS_KIND_TRIGGER, 0, 900);
    // 50 ms before the request, 5 bytes of 8 characters, 2 ms before the pulse.
    auto on = t0 + 50ms + 40 * SIM_CHAR_TIME + 2ms;
    std::vector<LineChange> expected = {{on, ModemLine::Rts, true},
                                        {on, ModemLine::Dtr, true},
                                        {on + 900ms, ModemLine::Rts, false},
                                        {on + 900ms, ModemLine::Dtr, false}};
    EXPECT_EQ(drv.line_changes(), expected);
    EXPECT_FALSE(drv.settings().rts);
    EXPECT_FALSE(drv.settings().dtr);
}

TEST_F(SimDriverModemLineTest, FailedLineChangeIsNotRecorded) {
    auto& drv = start();
    drv.fail("FT_SetDtr");
    bus_trigger(0, BUS_KIND_TRIGGER, 0, 100);
    auto changes = drv.line_changes();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[1].line, ModemLine::Rts);
    EXPECT_FALSE(changes[1].asserted);
}

} // namespace
