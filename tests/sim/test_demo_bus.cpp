// The demo bus shipped in examples/ must load and every node on it answer.

#include "bus/bus_bits.h"
#include "bus/bus_telegrams.h"
#include "sim/sim_config.h"
#include "support/sim_bus_test.h"

#include <gtest/gtest.h>

#include <set>

using namespace selvane;
using namespace selvane::sim;

namespace {

class DemoBusTest : public test::SimBusTest {
  protected:
    SimBusConfig config = load_sim_config(SELVANE_SOURCE_DIR "/examples/demo-bus.json");
};

TEST_F(DemoBusTest, HoldsEveryCatalogueTypeAtDistinctAddresses) {
    const std::set<uint16_t> catalogue = {0x0100, 0x0101, 0x0200, 0x0300, 0x0400, 0x0500, 0x0600,
                                          0x0700, 0x0800, 0x0900, 0x0A00, 0x0B00, 0x2710, 0xFFFF};
    std::set<uint16_t> types, addresses;
    for (const auto& n : config.nodes) {
        types.insert(n.type);
        addresses.insert(n.adr);
        // Live-looking readings: a few different entries per measuring node.
        if (n.type != 0xFFFF) {
            EXPECT_TRUE(n.raw.size() >= 10 && n.raw.size() <= 12) << n.adr;
        }
    }
    EXPECT_EQ(types, catalogue);
    EXPECT_EQ(addresses.size(), config.nodes.size());
    EXPECT_GT(config.pace, 0.0);
}

TEST_F(DemoBusTest, EveryNodeIsFoundAndReportsItsType) {
    start(config);
    ASSERT_EQ(bus_reset(), 0xFF);
    for (const auto& n : config.nodes) {
        auto adr = static_cast<int16_t>(n.adr);
        EXPECT_EQ(bus_search(0, adr, adr), 0) << std::hex << n.adr;
        int low = bus_read_reg(adr, 0x1082), high = bus_read_reg(adr, 0x1083);
        EXPECT_EQ(low + 256 * high, n.type) << std::hex << n.adr;
    }
}

} // namespace
