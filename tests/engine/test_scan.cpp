#include "support/engine_test.h"

using namespace selvane;
using namespace selvane::test;

namespace {

std::vector<std::string> found_lines(const std::vector<uint16_t>& adrs) {
    std::vector<std::string> lines{"Scan Tarn-Bus..."};
    char line[40];
    for (uint16_t a : adrs) {
        std::snprintf(line, sizeof line, "-> Found Adr. %04X", a);
        lines.push_back(line);
    }
    return lines;
}

class ScanTest : public EngineTest {
  protected:
    void start_nodes(const std::vector<uint16_t>& adrs) {
        sim::SimBusConfig config;
        for (uint16_t a : adrs) config.nodes.push_back(node(a));
        start_engine(config);
    }

    std::vector<int> table() {
        std::vector<int> adrs;
        for (int i = 0; i < bk_bustarn.anz_knoten; ++i) adrs.push_back(bk_bustarn.knoten[i].adr);
        return adrs;
    }
};

struct ScanCase {
    std::vector<uint16_t> nodes;
    std::vector<uint16_t> found;
};

class ScanFindsTest : public ScanTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanFindsTest, FindsEveryNodeInAddressOrder) {
    start_nodes(GetParam().nodes);
    EXPECT_EQ(run_job(BK_CMD_SCAN), BK_RC_OK);
    auto expected = found_lines(GetParam().found);
    expected.push_back("Found " + std::to_string(GetParam().found.size()) + " Sensors");
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(table(), std::vector<int>(GetParam().found.begin(), GetParam().found.end()));
    EXPECT_EQ(bk_bustarn.sel_index, -1);
    for (int i = 0; i < bk_bustarn.anz_knoten; ++i) {
        EXPECT_EQ(bk_bustarn.knoten[i].typ, -1);
        EXPECT_EQ(bk_bustarn.knoten[i].user_rd_flag, 0);
    }
    EXPECT_EQ(sounds.sounds(),
              std::vector<SysSound>(GetParam().found.size(), SysSound::Exclamation));
}

INSTANTIATE_TEST_SUITE_P(Buses, ScanFindsTest,
                         ::testing::Values(ScanCase{{0x1234}, {0x1234}},
                                           ScanCase{{0x8000, 0x0001}, {0x0001, 0x8000}},
                                           ScanCase{{0xFFFF, 0x0000}, {0x0000, 0xFFFF}},
                                           // two nodes at one address answer as one
                                           ScanCase{{0x0042, 0x0042, 0x0043}, {0x0042, 0x0043}}));

TEST_F(ScanTest, SingleNodeCostsThirtyThreeSearchesAndCountsToHundred) {
    start_nodes({0x1234});
    ProgressLog progress;
    {
        ScopedHandler<SoundSink> beeps(set_sound_sink, &progress, &sounds);
        bus_set_trace([&](uint8_t, int) {
            ++exchanges;
            progress.note();
        });
        EXPECT_EQ(run_job(BK_CMD_SCAN), BK_RC_OK);
    }
    // The idle sequence, then 33 search telegrams of 73 exchanges each.
    EXPECT_EQ(exchanges.load(), 80 + 33 * 73);
    std::vector<int> expected{0, 1};
    for (int e = 1; e <= 16; ++e) expected.push_back(e * 100 / 16);
    EXPECT_EQ(progress.values(), expected);
}

TEST_F(ScanTest, ForkRaisesTheEstimateSoProgressStillEndsAtHundred) {
    start_nodes({0x0001, 0x8000});
    ProgressLog progress;
    set_sound_sink(&progress);
    EXPECT_EQ(run_job(BK_CMD_SCAN), BK_RC_OK);
    set_sound_sink(&sounds);
    // 16 steps to the first node, 16 more for the upper half: 50 then 100.
    EXPECT_EQ(progress.values(), (std::vector<int>{50, 100}));
}

TEST_F(ScanTest, FortyNineNodesAreOneTooMany) {
    std::vector<uint16_t> adrs;
    for (uint16_t a = 1; a <= 49; ++a) adrs.push_back(a * 3);
    start_nodes(adrs);
    EXPECT_EQ(run_job(BK_CMD_SCAN), BK_RC_ERROR);
    EXPECT_EQ(bk_bustarn.anz_knoten, 48);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "-> Found Adr. 0093");
    EXPECT_EQ(lines.back(), "*** ERROR: TOO MANX NODES (>48) ***");
}

TEST_F(ScanTest, FortyEightNodesFillTheTable) {
    std::vector<uint16_t> adrs;
    for (uint16_t a = 1; a <= 48; ++a) adrs.push_back(a * 0x0500);
    start_nodes(adrs);
    EXPECT_EQ(run_job(BK_CMD_SCAN), BK_RC_OK);
    EXPECT_EQ(bk_bustarn.anz_knoten, 48);
    EXPECT_EQ(lines.back(), "Found 48 Sensors");
}

TEST_F(ScanTest, CancelKeepsTheNodesFoundSoFar) {
    start_nodes({0x0010, 0x0020, 0x0030});
    struct : SoundSink {
        void play(SysSound) override { bk_cancel(); }
    } cancel_on_first_node;
    {
        ScopedHandler<SoundSink> beeps(set_sound_sink, &cancel_on_first_node, &sounds);
        EXPECT_EQ(run_job(BK_CMD_SCAN), BK_RC_CANCEL);
    }
    EXPECT_EQ(lines.back(), "*** CANCEL ***");
    EXPECT_EQ(table(), std::vector<int>{0x0010});
}

TEST_F(ScanTest, NodeUnpluggedAfterTheRangeSearchIsABusError) {
    start_nodes({0x1234});
    // The idle sequence and the whole-range search, then the node is gone.
    bus_set_trace([this](uint8_t, int) {
        if (++exchanges == 80 + 73) driver->with_bus([](sim::SimBus& bus) { bus.clear_nodes(); });
    });
    EXPECT_EQ(run_job(BK_CMD_SCAN), BK_RC_ERROR);
    EXPECT_EQ(lines, (std::vector<std::string>{"Scan Tarn-Bus...", "*** ERROR: BUS ERROR! ***"}));
}

struct ScanFailure {
    const char* name;
    std::function<void(sim::SimBusConfig&)> bus;
    std::function<void(sim::SimDriver&)> driver;
    const char* line;
};

class ScanFailsTest : public ScanTest, public ::testing::WithParamInterface<ScanFailure> {};

TEST_P(ScanFailsTest, EndsWithItsErrorLine) {
    sim::SimBusConfig config;
    config.nodes = {node(0x1234)};
    if (GetParam().bus) GetParam().bus(config);
    start_engine(config);
    if (GetParam().driver) GetParam().driver(*driver);
    EXPECT_EQ(run_job(BK_CMD_SCAN), BK_RC_ERROR);
    EXPECT_EQ(lines.back(), GetParam().line);
    EXPECT_EQ(bk_bustarn.sel_index, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ScanFailsTest,
    ::testing::Values(ScanFailure{"NoEcho", [](auto& c) { c.line = sim::LineMode::NoEcho; },
                                  nullptr, "*** ERROR: BUS SHORT CIRCUIT ***"},
                      ScanFailure{"WriteFails", nullptr, [](auto& d) { d.fail("FT_Write"); },
                                  "*** ERROR: INTRERFACE ERROR ***"},
                      ScanFailure{"NoNodes", [](auto& c) { c.nodes.clear(); }, nullptr,
                                  "*** ERROR: NO SENSOR ***"}),
    [](const auto& test) { return test.param.name; });

} // namespace
