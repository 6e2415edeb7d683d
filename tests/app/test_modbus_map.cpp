#include "app/publish/modbus_map.h"
#include "plant_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace selvane::test {
namespace {

float float_at(const std::vector<uint16_t>& regs, int at) {
    const uint32_t bits = uint32_t{regs[at]} << 16 | regs[at + 1];
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

uint32_t u32_at(const std::vector<uint16_t>& regs, int at) {
    return uint32_t{regs[at]} << 16 | regs[at + 1];
}

// One node in each state: good, a sensor error, no answer (its last values
// kept back), never measured; the age counts from the reading.
TEST(ModbusMap, BlockPerNodeWithStatusAgeAndValues) {
    const NodeRecord good = node(0x0788, 0x0400), fault = node(0x0789, 0x0400),
                     silent = node(0x0A22, 0x0800), fresh = node(0xFFFF, -1);
    const int64_t now = 1767272700000;
    const std::vector<ModbusNode> nodes = {
        modbus_node(reading(0, good, TEMP_HUMID, {22.8631f, 51.22f}, now - 2500)),
        modbus_node(reading(1, fault, TEMP_HUMID, {22.5f, NAN}, now - 1000)),
        modbus_node(reading(2, silent, WIND, {259, 31, 11, 52}, now - 90000, true)),
        modbus_node(node_reading(fresh, 3)),
    };
    const auto regs = modbus_registers(nodes, now);
    ASSERT_EQ(regs.size(), 4801u);
    EXPECT_EQ(regs[4800], 4);

    struct Block {
        uint16_t adr, typ, status, n;
        uint32_t age;
        std::vector<float> values; // NaN: missing
    } blocks[] = {
        {0x0788, 0x0400, 0, 2, 2, {22.8631f, 51.22f, NAN, NAN}},
        {0x0789, 0x0400, 1, 2, 1, {22.5f, NAN, NAN, NAN}},
        {0x0A22, 0x0800, 2, 4, 90, {NAN, NAN, NAN, NAN}},
        {0xFFFF, 0xFFFF, 3, 0, 0xFFFFFFFF, {NAN, NAN, NAN, NAN}},
    };
    for (int k = 0; k < 4; ++k) {
        const Block& b = blocks[k];
        const int at = 100 * k;
        EXPECT_EQ(regs[at], b.adr) << k;
        EXPECT_EQ(regs[at + 1], b.typ) << k;
        EXPECT_EQ(regs[at + 2], b.status) << k;
        EXPECT_EQ(regs[at + 3], b.n) << k;
        EXPECT_EQ(u32_at(regs, at + 4), b.age) << k;
        for (int i = 0; i < 4; ++i) {
            const float v = float_at(regs, at + 10 + 2 * i);
            if (std::isnan(b.values[i]))
                EXPECT_TRUE(std::isnan(v)) << k << " " << i << " " << v;
            else
                EXPECT_EQ(v, b.values[i]) << k << " " << i;
        }
        for (int r : {6, 7, 8, 9, 18, 99}) EXPECT_EQ(regs[at + r], 0) << k << " +" << r;
    }
    // The float's words, high word first: 22.8631f is 0x41B6E7A1.
    EXPECT_EQ(regs[10], 0x41B6);
    EXPECT_EQ(regs[11], 0xE7A1);
    // A block beyond the node count.
    EXPECT_EQ(regs[400], 0);
    EXPECT_TRUE(std::isnan(float_at(regs, 410)));
}

} // namespace
} // namespace selvane::test
