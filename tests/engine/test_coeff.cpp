#include "support/engine_test.h"

#include "engine/jobs/jobs.h"

#include <numeric>

using namespace selvane;
using namespace selvane::test;

namespace {

class CoeffTest : public EngineTest {
  protected:
    NodeRecord& start_node(uint16_t type, std::vector<uint8_t> coeff = {}) {
        sim::SimBusConfig config;
        config.nodes = {node(0x0200, type)};
        config.nodes[0].coeff = std::move(coeff);
        start_engine(config);
        scan();
        NodeRecord& n = select(0x0200);
        EXPECT_EQ(run_job(BK_CMD_READ_TYPE), BK_RC_OK);
        lines.clear();
        return n;
    }

    static std::vector<uint8_t> bytes(int count) {
        std::vector<uint8_t> b(count);
        std::iota(b.begin(), b.end(), uint8_t{0x10});
        return b;
    }
};

TEST_F(CoeffTest, ReadFetchesTheTypesCountOfBytes) {
    NodeRecord& n = start_node(0x0200, bytes(17));
    ProgressLog progress;
    bus_set_trace([&](uint8_t, int) { progress.note(); });
    EXPECT_EQ(run_job(BK_CMD_READ_COEFF), BK_RC_OK);
    EXPECT_EQ(lines, (std::vector<std::string>{"Read Coeff[17] of Adr. 0200", "OK"}));
    EXPECT_EQ(n.coeff_rd_flag, 17);
    EXPECT_EQ(std::vector<uint8_t>(n.coeff, n.coeff + 17), bytes(17));
    EXPECT_EQ(n.coeff[17], 0); // beyond the type's count: not read
    // Seen at each telegram: the last value is set after the last one.
    std::vector<int> expected;
    for (int i = 0; i < 16; ++i) expected.push_back(i * 100 / 17);
    EXPECT_EQ(progress.values(), expected);
}

TEST_F(CoeffTest, UnknownTypeReadsTheWholeArea) {
    NodeRecord& n = start_node(0x0007, bytes(64));
    EXPECT_EQ(n.typ_index, 0);
    EXPECT_EQ(run_job(BK_CMD_READ_COEFF), BK_RC_OK);
    EXPECT_EQ(n.coeff_rd_flag, 64);
    EXPECT_EQ(n.coeff[63], 0x4F);
}

TEST_F(CoeffTest, TypeWithoutCoefficientsTransfersNothing) {
    NodeRecord& n = start_node(0x0300);
    count_exchanges();
    EXPECT_EQ(run_job(BK_CMD_READ_COEFF), BK_RC_OK);
    EXPECT_EQ(run_job(BK_CMD_WRITE_COEFF), BK_RC_OK);
    EXPECT_EQ(lines, (std::vector<std::string>{"Read Coeff[0] of Adr. 0200", "OK",
                                               "Write Coeff[0] of Adr. 0200", "OK"}));
    EXPECT_EQ(n.coeff_rd_flag, 0);
    EXPECT_EQ(exchanges.load(), 2 * 80); // the idle sequences only
}

TEST_F(CoeffTest, WriteSendsEveryByteAndKeepsTheRecord) {
    NodeRecord& n = start_node(0x0100, {0xAA, 0xBB});
    ASSERT_EQ(run_job(BK_CMD_READ_COEFF), BK_RC_OK);
    n.coeff[0] = 0x12;
    n.coeff[1] = 0x34;
    lines.clear();
    EXPECT_EQ(run_job(BK_CMD_WRITE_COEFF), BK_RC_OK);
    EXPECT_EQ(lines, (std::vector<std::string>{"Write Coeff[2] of Adr. 0200", "OK"}));
    EXPECT_EQ(node_reg(0, REG_COEFF), 0x12);
    EXPECT_EQ(node_reg(0, REG_COEFF + 1), 0x34);
    EXPECT_EQ(n.coeff_rd_flag, 2);
}

TEST_F(CoeffTest, FailedTransfersEndWithTheirErrorLine) {
    sim::SimBusConfig config;
    config.nodes = {node(0x0200, 0x0200)};
    config.nodes[0].silent_after = 2 + 5; // the type read, then five coefficient bytes
    start_engine(config);
    scan();
    NodeRecord& n = select(0x0200);
    ASSERT_EQ(run_job(BK_CMD_READ_TYPE), BK_RC_OK);
    lines.clear();
    EXPECT_EQ(run_job(BK_CMD_READ_COEFF), BK_RC_ERROR);
    EXPECT_EQ(lines.back(), "*** ERROR: READ ERROR! ***");
    EXPECT_EQ(n.coeff_rd_flag, 0);

    n.coeff_rd_flag = 17; // as if read before the node fell silent
    EXPECT_EQ(run_job(BK_CMD_WRITE_COEFF), BK_RC_ERROR);
    EXPECT_EQ(lines.back(), "*** ERROR: WRITE ERROR! ***");
}

TEST_F(CoeffTest, CancelStopsAfterTheCurrentByte) {
    NodeRecord& n = start_node(0x0200, bytes(17));
    // Cancel while the fifth byte moves (progress 17 follows the fourth).
    bus_set_trace([](uint8_t, int) {
        if (bk_progress()->load() == 3 * 100 / 17) bk_cancel();
    });
    EXPECT_EQ(run_job(BK_CMD_READ_COEFF), BK_RC_CANCEL);
    EXPECT_EQ(lines.back(), "*** CANCEL ***");
    EXPECT_EQ(n.coeff_rd_flag, 0);
    EXPECT_EQ(n.coeff[4], 0x14);
    EXPECT_EQ(n.coeff[5], 0);

    n.coeff_rd_flag = 17;
    n.coeff[4] = n.coeff[5] = 0x77;
    EXPECT_EQ(run_job(BK_CMD_WRITE_COEFF), BK_RC_CANCEL);
    EXPECT_EQ(lines.back(), "*** CANCEL ***");
    EXPECT_EQ(node_reg(0, REG_COEFF + 4), 0x77);
    EXPECT_EQ(node_reg(0, REG_COEFF + 5), 0x15);
}

using CoeffDeathTest = CoeffTest;

TEST_F(CoeffDeathTest, WriteWithoutACompleteReadEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    start_node(0x0200, bytes(17));
    EXPECT_DEATH(run_job(BK_CMD_WRITE_COEFF), "anz==bk_bustarn.knoten\\[idx\\].coeff_rd_flag");
}

} // namespace
