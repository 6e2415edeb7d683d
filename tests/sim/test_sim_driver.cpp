#include "sim/sim_driver.h"

#include "bus/bus_telegrams.h"
#include "support/sim_bus_test.h"

#include <gtest/gtest.h>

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

void open_driver(SimDriver& drv, const char* descr = "Seriell-ZX") {
    AdapterInfo opened;
    EXPECT_EQ(drv.open({AdapterKey::Field::Description, descr}, opened), PortStatus::Ok);
}

TEST(SimDriverListTest, ListsEveryAdapterWithItsDescriptionCut) {
    SimBusConfig config;
    config.adapters = {{"Seriell-ZX", "A1", "1-1.4"}, {std::string(70, 'A')}};
    SimDriver drv(config);
    std::vector<AdapterInfo> adapters;
    EXPECT_EQ(drv.list(adapters), PortStatus::Ok);
    EXPECT_EQ(adapters,
              (std::vector<AdapterInfo>{{"Seriell-ZX", "A1", "1-1.4"}, {std::string(63, 'A')}}));
}

TEST(SimDriverOpenTest, OpensByExactDescriptionSerialOrPath) {
    SimBusConfig config;
    config.adapters = {{"Seriell-ZX A", "A1", "1-2"}, {"FT232R USB UART", "B2", "1-3"}};
    using Field = AdapterKey::Field;
    const std::pair<AdapterKey, PortStatus> cases[] = {
        {{Field::Description, "Seriell-ZX"}, PortStatus::NotFound},
        {{Field::Description, "FT232R USB UART"}, PortStatus::Ok},
        {{Field::Serial, "B"}, PortStatus::NotFound},
        {{Field::Serial, "B2"}, PortStatus::Ok},
        {{Field::Path, "1-3"}, PortStatus::Ok},
    };
    for (const auto& [key, status] : cases) {
        SimDriver drv(config);
        AdapterInfo opened;
        EXPECT_EQ(drv.open(key, opened), status) << key.value;
        EXPECT_EQ(drv.settings().open, status == PortStatus::Ok);
        const AdapterInfo expected = status == PortStatus::Ok ? config.adapters[1] : AdapterInfo{};
        EXPECT_EQ(drv.settings().adapter, expected);
        EXPECT_EQ(opened, expected);
    }
}

TEST(SimDriverOpenTest, CallsNeedAnOpenAdapter) {
    SimDriver drv;
    uint8_t ms = 0;
    EXPECT_EQ(drv.latency(ms), PortStatus::NotOpen);
    open_driver(drv);
    EXPECT_EQ(drv.latency(ms), PortStatus::Ok);
    EXPECT_EQ(ms, 16); // the chip's factory value
    AdapterInfo opened;
    EXPECT_EQ(drv.open({AdapterKey::Field::Description, "Seriell-ZX"}, opened), PortStatus::InUse);
    EXPECT_EQ(drv.close(), PortStatus::Ok);
    EXPECT_EQ(drv.latency(ms), PortStatus::NotOpen);
    EXPECT_EQ(drv.close(), PortStatus::NotOpen);
}

class SimDriverIoTest : public test::VirtualTimeTest {
  protected:
    size_t waiting() {
        size_t count = 99;
        EXPECT_EQ(drv.waiting(count), PortStatus::Ok);
        return count;
    }
    PortStatus write(std::vector<uint8_t> chars) {
        size_t written = 99;
        PortStatus status = drv.write(chars.data(), chars.size(), written);
        EXPECT_EQ(written, status == PortStatus::Ok ? chars.size() : 0u);
        return status;
    }

    SimDriver drv;
};

TEST_F(SimDriverIoTest, WriteQueuesEchoesInCharacterTime) {
    open_driver(drv);
    EXPECT_EQ(write({0xFE, 0xF0, 0xFE}), PortStatus::Ok);
    EXPECT_EQ(clock.elapsed(), 3 * SIM_CHAR_TIME);
    EXPECT_EQ(waiting(), 3u);

    uint8_t buf[8] = {};
    size_t got = 0;
    EXPECT_EQ(drv.read(buf, 2, 50ms, got), PortStatus::Ok);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buf[1], 0xF0);
    EXPECT_EQ(drv.read(buf, 8, 50ms, got), PortStatus::Ok); // more than there is
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(buf[0], 0xFE);
    EXPECT_EQ(clock.elapsed(), 3 * SIM_CHAR_TIME); // nothing was waited for
}

TEST_F(SimDriverIoTest, ReadWithoutEchoWaitsItsTime) {
    open_driver(drv);
    drv.with_bus([](SimBus& bus) { bus.set_line_mode(LineMode::NoEcho); });
    EXPECT_EQ(write({0xFE}), PortStatus::Ok);
    EXPECT_EQ(waiting(), 0u);
    uint8_t buf[1];
    size_t got = 99;
    auto before = clock.elapsed();
    EXPECT_EQ(drv.read(buf, 1, 50ms, got), PortStatus::Ok);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(clock.elapsed() - before, 50ms);
}

TEST_F(SimDriverIoTest, PurgeEmptiesTheReceiveQueue) {
    open_driver(drv);
    write({0xFE});
    EXPECT_EQ(waiting(), 1u);
    EXPECT_EQ(drv.purge(), PortStatus::Ok);
    EXPECT_EQ(waiting(), 0u);
}

TEST_F(SimDriverIoTest, FailedCallsDoNothing) {
    open_driver(drv);
    write({0xFE});
    drv.fail("FT_Read");
    uint8_t buf[4];
    size_t got = 99;
    EXPECT_EQ(drv.read(buf, 4, 50ms, got), PortStatus::Failed);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(waiting(), 1u);
    drv.fail("FT_Write");
    auto before = clock.elapsed();
    EXPECT_EQ(write({0xFE}), PortStatus::Failed);
    EXPECT_EQ(clock.elapsed(), before);
    EXPECT_EQ(waiting(), 1u);
}

TEST(SimDriverFailTest, EveryCallOrOnlyTheNthCounted) {
    SimDriver drv;
    // A listing counts one call for the number and one per adapter.
    drv.fail("FT_ListDevices", 3);
    drv.fail("FT_SetLatencyTimer");
    std::vector<AdapterInfo> adapters;
    EXPECT_EQ(drv.list(adapters), PortStatus::Ok);
    EXPECT_EQ(adapters.size(), 1u);
    EXPECT_EQ(drv.list(adapters), PortStatus::Failed);
    EXPECT_EQ(drv.list(adapters), PortStatus::Ok);
    open_driver(drv);
    EXPECT_EQ(drv.configure(Latency{2}), PortStatus::Failed);
    EXPECT_EQ(drv.configure(Latency{2}), PortStatus::Failed);
    EXPECT_EQ(drv.settings().latency_ms, 16);
    EXPECT_THROW(drv.fail("FT_Frobnicate"), std::invalid_argument);
}

TEST(SimDriverFailTest, ConfiguredFaultsAndLatency) {
    SimBusConfig config;
    config.latency_ms = 4;
    config.fail = {{"FT_GetLatencyTimer", 1}};
    SimDriver drv(config);
    open_driver(drv);
    uint8_t ms = 0;
    EXPECT_EQ(drv.latency(ms), PortStatus::Failed);
    EXPECT_EQ(drv.latency(ms), PortStatus::Ok);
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

// A logger that runs for months pulses the lines every cycle.
TEST_F(SimDriverModemLineTest, OnlyTheLatestLineChangesAreKept) {
    auto& drv = start();
    for (int i = 0; i < 1000; ++i) drv.set_modem_line(ModemLine::Dtr, i % 2 == 0);
    auto changes = drv.line_changes();
    ASSERT_EQ(changes.size(), SIM_LINE_CHANGES_KEPT);
    EXPECT_FALSE(changes.back().asserted); // the 1000th
    EXPECT_TRUE(changes.front().asserted);
}

} // namespace
