// Every telegram kind through the host's link and bus layers against the
// simulated nodes, in virtual time.

#include "bus/bus_bits.h"
#include "bus/bus_telegrams.h"
#include "support/sim_bus_test.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace selvane;
using namespace selvane::sim;

namespace {

class SimTelegramTest : public test::SimBusTest {
  protected:
    static SimBusConfig on_bus(std::vector<SimNodeConfig> nodes) {
        SimBusConfig config;
        config.nodes = std::move(nodes);
        return config;
    }
    static int16_t s16(uint16_t v) { return static_cast<int16_t>(v); }
    static int read_reg(uint16_t adr, uint16_t reg) { return bus_read_reg(s16(adr), s16(reg)); }
    static int write_reg(uint16_t adr, uint16_t reg, int value) {
        return bus_write_reg(s16(adr), s16(reg), value);
    }
    static int search(uint16_t lower, uint16_t upper) {
        return bus_search(0, s16(lower), s16(upper));
    }
    static std::vector<uint8_t> read(uint16_t adr, int kind, int* result = nullptr) {
        std::vector<uint8_t> buf(bus_read_length(kind));
        int rc = bus_read(s16(adr), kind, buf.data());
        if (result) *result = rc;
        return buf;
    }
};

TEST_F(SimTelegramTest, RegistersHoldTheConfiguredFields) {
    SimNodeConfig n = node(0x1234, 0x0400);
    n.pos = -2;
    n.descr = "Tank \xFC";
    n.coeff = {0x00, 0x10};
    n.registers = {{0x1083, 0x07}, {0x2000, 0x42}};
    start(on_bus({n}));
    bus_reset();
    struct Case {
        uint16_t reg;
        int value;
    };
    for (auto c : std::array<Case, 13>{{{0x1000, 0xFF},
                                        {0x1001, 0xFE},
                                        {0x1002, 'T'},
                                        {0x1007, 0xFC},
                                        {0x1008, 0xFF}, // after the text
                                        {0x1040, 0x00},
                                        {0x1041, 0x10},
                                        {0x1042, 0xFF},
                                        {0x1080, 0x34},
                                        {0x1081, 0x12},
                                        {0x1082, 0x00},
                                        {0x1083, 0x07}, // set over the type
                                        {0x2000, 0x42}}})
        EXPECT_EQ(read_reg(0x1234, c.reg), c.value) << std::hex << c.reg;
}

TEST_F(SimTelegramTest, WrittenRegisterReadsBack) {
    start(on_bus({node(0x0042)}));
    bus_reset();
    EXPECT_EQ(write_reg(0x0042, 0x1002, 'A'), 0);
    EXPECT_EQ(write_reg(0x0042, 0x1040, 0x3C), 0); // first of a block: with the RTS pulse
    EXPECT_EQ(read_reg(0x0042, 0x1002), 'A');
    EXPECT_EQ(read_reg(0x0042, 0x1040), 0x3C);
    EXPECT_EQ(read_reg(0x0043, 0x1002), -1); // nobody there
}

TEST_F(SimTelegramTest, SearchFindsTheNodesInsideTheBounds) {
    start(on_bus({node(0x0010), node(0x1234), node(0xFFFE)}));
    bus_reset();
    struct Case {
        uint16_t lower, upper;
        int result;
    };
    for (auto c : std::array<Case, 8>{{{0x0000, 0xFFFF, 0},
                                       {0x0010, 0x0010, 0}, // both bounds inclusive
                                       {0x0011, 0x1233, 1},
                                       {0x1234, 0x1234, 0},
                                       {0x1235, 0xFFFD, 1},
                                       {0x8000, 0xFFFF, 0}, // bounds compare unsigned
                                       {0xFFFF, 0xFFFF, 1},
                                       {0x0100, 0x0000, 1}}})
        EXPECT_EQ(search(c.lower, c.upper), c.result) << std::hex << c.lower << ".." << c.upper;
}

TEST_F(SimTelegramTest, NodesAtOneAddressAnswerTogether) {
    SimNodeConfig a = node(0x0007), b = node(0x0007);
    a.raw = {{0x0F, 0x33}};
    b.raw = {{0xF0, 0x31}};
    a.registers[0x1010] = b.registers[0x1010] = 0x5A;
    start(on_bus({a, b}));
    bus_reset();
    EXPECT_EQ(search(0x0007, 0x0007), 0);
    EXPECT_EQ(read_reg(0x0007, 0x1010), 0x5A); // equal answers add up to one good reply
    EXPECT_EQ(read(0x0007, BUS_KIND_READ2), (std::vector<uint8_t>{0x00, 0x31})); // wired-AND
}

TEST_F(SimTelegramTest, MeasurementReadsOfEachLengthStepThroughTheRawList) {
    SimNodeConfig r2 = node(0x0002), r8 = node(0x0008), r4 = node(0x0004);
    r2.raw = {{0x01, 0x02}, {0x03, 0x04}, {0x05}};
    r8.raw = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}};
    r4.raw = {{0xA1, 0xA2, 0xA3, 0xA4}};
    start(on_bus({r2, r8, r4}));
    bus_reset();
    int rc = -9;
    // Before any trigger: the first entry; missing bytes read 0xFF.
    EXPECT_EQ(read(0x0002, BUS_KIND_READ2, &rc), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(read(0x0002, BUS_KIND_READ4), (std::vector<uint8_t>{1, 2, 0xFF, 0xFF}));
    EXPECT_EQ(read(0x0008, BUS_KIND_READ8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(read(0x0004, BUS_KIND_READ4), (std::vector<uint8_t>{0xA1, 0xA2, 0xA3, 0xA4}));

    std::vector<std::vector<uint8_t>> seen;
    for (int i = 0; i < 4; ++i) {
        bus_trigger(0, BUS_KIND_TRIGGER, 0, 100);
        seen.push_back(read(0x0002, BUS_KIND_READ2));
    }
    std::vector<std::vector<uint8_t>> cycle = {{1, 2}, {3, 4}, {5, 0xFF}, {1, 2}};
    EXPECT_EQ(seen, cycle);
    EXPECT_EQ(read(0x0008, BUS_KIND_READ8), (std::vector<uint8_t>{9, 10, 11, 12, 13, 14, 15, 16}));

    // A trigger to one address moves only that node on; kind 5 triggers too.
    bus_trigger(0x0008, BUS_KIND_TRIGGER_VALUE, -7, 10);
    EXPECT_EQ(read(0x0008, BUS_KIND_READ8)[0], 1);
    EXPECT_EQ(read(0x0002, BUS_KIND_READ2), (std::vector<uint8_t>{1, 2}));
}

TEST_F(SimTelegramTest, OldTemperatureNodesAddTheirStoredOffsetCounts) {
    struct Case {
        uint16_t type;
        std::vector<uint8_t> coeff;
        std::vector<uint8_t> reads;
    };
    // Counts 0x1000 and 0x2000; offsets are signed, little-endian.
    const Case cases[] = {
        {0x0100, {0x10, 0x00, 0x05, 0x00}, {0x10, 0x10, 0x00, 0x20}}, // one count only
        {0x0101, {0xF0, 0xFF, 0x05, 0x00}, {0xF0, 0x0F, 0x05, 0x20}},
        {0x0101, {0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x10, 0x00, 0x20}}, // erased: none
        {0x0400,
         {0x10, 0x00, 0x05, 0x00},
         {0x00, 0x10, 0x00, 0x20}}, // other types send as measured
    };
    for (const Case& c : cases) {
        SimNodeConfig n = node(0x0100, c.type);
        n.coeff = c.coeff;
        n.raw = {{0x00, 0x10, 0x00, 0x20}};
        start(on_bus({n}));
        bus_reset();
        std::vector<uint8_t> four = read(0x0100, BUS_KIND_READ8);
        four.resize(4);
        EXPECT_EQ(four, c.reads) << std::hex << c.type;
        ftdi_link_reset();
    }
}

TEST_F(SimTelegramTest, AddressChangeGoesThroughTheTemporaryAddress) {
    auto& drv = start(on_bus({node(0x1234)}));
    bus_reset();
    // The write's own read-back goes to the old address, where nobody is left.
    EXPECT_EQ(write_reg(0x1234, 0x1080, 0x78), -1);
    EXPECT_EQ(read_reg(0xFF78, 0x1080), 0x78);
    EXPECT_EQ(read_reg(0xFF78, 0x1081), 0xFF);
    EXPECT_EQ(write_reg(0xFF78, 0x1081, 0x56), -1);
    EXPECT_EQ(read_reg(0x5678, 0x1081), 0x56);
    EXPECT_EQ(read_reg(0x5678, 0x1080), 0x78);
    EXPECT_EQ(search(0x5678, 0x5678), 0);
    EXPECT_EQ(search(0x0000, 0x5677), 1);
    EXPECT_EQ(search(0x5679, 0xFFFF), 1);
    EXPECT_EQ(drv.with_bus([](SimBus& bus) { return bus.nodes()[0].address(); }), 0x5678);
}

TEST_F(SimTelegramTest, TelegramsFollowEachOtherWithoutIdleSequence) {
    // Nodes that are not addressed count the other node's reply slots, so
    // one idle sequence at the start is enough for a whole series.
    SimNodeConfig a = node(0x0001), b = node(0x0002);
    a.raw = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
    b.raw = {{0x12, 0x34}};
    b.registers[0x1010] = 0x00;
    start(on_bus({a, b}));
    bus_reset();
    int rc = -9;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(read(0x0001, BUS_KIND_READ8, &rc)[0], 0x00);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(read(0x0002, BUS_KIND_READ2, &rc), (std::vector<uint8_t>{0x12, 0x34}));
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(read_reg(0x0001, 0x1010), 0xFF);
        EXPECT_EQ(read_reg(0x0002, 0x1010), 0x00);
        bus_nop(0x0001);
        EXPECT_EQ(search(0x0002, 0x0002), 0);
        EXPECT_EQ(write_reg(0x0001, 0x1011, 0x00), 0);
        bus_trigger(0x0002, BUS_KIND_TRIGGER, 0, 10);
    }
    EXPECT_TRUE(driver->with_bus(
        [](SimBus& bus) { return bus.nodes()[0].in_step() && bus.nodes()[1].in_step(); }));
}

} // namespace
