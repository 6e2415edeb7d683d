// The worker finds each command's job in the job table and runs it on the
// node it was posted for.

#include "support/engine_test.h"

#include "engine/jobs/job_table.h"

using namespace selvane;
using namespace selvane::test;

namespace {

class JobTableTest : public EngineTest {
  protected:
    // Two temperature nodes, known to the table with their types.
    void start_two_nodes() {
        sim::SimBusConfig config;
        for (uint16_t adr : {0x1234, 0x1235}) {
            sim::SimNodeConfig n = node(adr, 0x0100);
            n.coeff = {0, 0};
            n.raw = {{0xD0, 0x84}};
            config.nodes.push_back(n);
        }
        start_engine(config);
        know_nodes(config);
        for (int i = 0; i < 2; ++i) bk_bustarn.knoten[i].adr_old = bk_bustarn.knoten[i].adr;
    }
};

struct CommandCase {
    int cmd;
    int node;
    const char* first_line;
};

TEST_F(JobTableTest, EachCommandRunsItsJobOnTheNodeItWasPostedFor) {
    const CommandCase cases[] = {
        {BK_CMD_BEEP_TEST, BK_ALL_NODES, "Test 0"},
        {BK_CMD_SCAN, BK_ALL_NODES, "Scan Tarn-Bus..."},
        {BK_CMD_READ_TYPE, 1, "Read Type of Adr. 1235"},
        {BK_CMD_READ_USER, 1, "Read User.Position of Adr. 1235"},
        {BK_CMD_WRITE_USER, 1, "Write User.Position of Adr. 1235 = 0 (dez.)"},
        {BK_CMD_WRITE_SYS, 1, "Write Sys.Adr.L of Adr. 1235"},
        {BK_CMD_READ_COEFF, 1, "Read Coeff[2] of Adr. 1235"},
        {BK_CMD_WRITE_COEFF, 1, "Write Coeff[2] of Adr. 1235"},
        {BK_CMD_MEASURE, 1, "Measure 1 Sensors (800 msec)"},
        {BK_CMD_IF_TEST, BK_ALL_NODES, "Interface Test (Latency Timer: 2 msec)"},
    };
    ASSERT_EQ(bk_jobs().size(), std::size(cases));
    for (const CommandCase& c : cases) {
        const BkJobEntry* entry = bk_job_entry(c.cmd);
        ASSERT_NE(entry, nullptr) << c.cmd;
        SCOPED_TRACE(entry->name);
        start_two_nodes();
        bk_bustarn.knoten[1].coeff_rd_flag = 2; // a write needs a complete read
        lines.clear();
        EXPECT_EQ(run_job(c.cmd, c.node), BK_RC_OK);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.first_line);
        bk_stop();
    }
    for (int cmd : {BK_CMD_CANCEL, BK_CMD_NONE, BK_CMD_EXIT, 12})
        EXPECT_EQ(bk_job_entry(cmd), nullptr);
}

struct SelectionCase {
    int cmd;
    int node;
    int selected; // the operator's selection before
    int during;   // sel_index while the job runs
    int after;    // sel_index when the result shows
};

// The job sees its node as the selection; the operator's selection is back
// before anyone can see the result (the scan alone clears it, as it empties
// the table).
TEST_F(JobTableTest, TheNodeIsSelectedForTheJobsLifetimeOnly) {
    const SelectionCase cases[] = {
        {BK_CMD_READ_TYPE, 1, 0, 1, 0},
        {BK_CMD_MEASURE, BK_ALL_NODES, 1, -1, 1},
        {BK_CMD_MEASURE, 0, -1, 0, -1},
        {BK_CMD_SCAN, BK_ALL_NODES, 1, -1, -1},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(bk_job_entry(c.cmd)->name);
        start_two_nodes();
        bk_bustarn.sel_index = c.selected;
        std::atomic<int> during{-2};
        bus_set_trace([&](uint8_t, int) { during = bk_bustarn.sel_index; });
        struct Seen {
            int result, shown, selected;
        };
        std::vector<Seen> ended;
        bk_set_job_ended([&](int result) {
            ended.push_back({result, bk_get_result(), bk_bustarn.sel_index});
        });
        EXPECT_EQ(run_job(c.cmd, c.node), BK_RC_OK);
        bk_set_job_ended(nullptr);
        bus_set_trace(nullptr);
        EXPECT_EQ(during, c.during);
        ASSERT_EQ(ended.size(), 1u) << "told once";
        EXPECT_EQ(ended[0].result, BK_RC_OK);
        EXPECT_EQ(ended[0].shown, BK_RC_OK) << "told after the result shows";
        EXPECT_EQ(ended[0].selected, c.after);
        EXPECT_EQ(bk_bustarn.sel_index, c.after);
        bk_stop();
    }
}

} // namespace
