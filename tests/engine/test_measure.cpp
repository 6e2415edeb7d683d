#include "engine/node_reading.h"
#include "support/engine_test.h"

using namespace selvane;
using namespace selvane::test;

namespace {

class MeasureTest : public EngineTest {
  protected:
    // The bus holds these nodes and the table knows them with their types,
    // as after a scan and a type read.
    void start_nodes(std::vector<sim::SimNodeConfig> nodes) {
        sim::SimBusConfig config;
        config.nodes = nodes;
        start_engine(config);
        know_nodes(config);
    }

    static sim::SimNodeConfig reading(uint16_t adr, uint16_t type, std::vector<uint8_t> raw) {
        sim::SimNodeConfig n = node(adr, type);
        n.raw = {std::move(raw)};
        return n;
    }

    // How long RTS stayed asserted, in virtual milliseconds.
    double pulse_ms() {
        std::chrono::nanoseconds on{}, off{};
        for (const auto& c : driver->line_changes()) {
            if (c.line != sim::ModemLine::Rts) continue;
            (c.asserted ? on : off) = c.at;
        }
        return std::chrono::duration<double, std::milli>(off - on).count();
    }

    const NodeRecord& knoten(int i) { return bk_bustarn.knoten[i]; }
};

// 0x84D0 = 34000 counts
const std::vector<uint8_t> TEMP_RAW = {0xD0, 0x84};
// 26000 and 30000
const std::vector<uint8_t> HUMID_RAW = {0x90, 0x65, 0x30, 0x75};

TEST_F(MeasureTest, AllNodesAreTriggeredForTheSlowestTypeAndConverted) {
    start_nodes({reading(0x0101, 0x0100, TEMP_RAW), reading(0x0102, 0x0400, HUMID_RAW),
                 reading(0x0103, 0x0100, TEMP_RAW)});
    ProgressLog progress;
    bus_set_trace([&](uint8_t, int) { progress.note(); });
    EXPECT_EQ(run_job(BK_CMD_MEASURE), BK_RC_OK);
    EXPECT_EQ(lines, (std::vector<std::string>{"Measure 3 Sensors (800 msec)",
                                               "No.0: Raw:34000 -> 9.6314 oC",
                                               "No.1: Raw:26000,30000 -> 22.8631,51.22 oC,rH",
                                               "No.2: Raw:34000 -> 9.6314 oC", "OK"}));
    EXPECT_NEAR(pulse_ms(), 900, 1);
    EXPECT_EQ(measured_flag, 1);
    EXPECT_EQ(knoten(1).reading.n_values, 2);
    EXPECT_EQ(std::vector<uint8_t>(knoten(1).raw, knoten(1).raw + 4), HUMID_RAW);
    EXPECT_EQ(cycle_readings(bk_bustarn.cycles).size(), 3u);
    // The trigger telegram goes out at 10; each node's read at its share of 20..100.
    EXPECT_EQ(progress.values(), (std::vector<int>{0, 10, 20, 46, 73}));
}

// Measuring one node (also after its address changed) leaves the readings of
// the others as they were.
TEST_F(MeasureTest, OneNodeIsReadButTheTriggerWaitsForTheSlowestOnTheBus) {
    start_nodes({reading(0x0101, 0x0400, HUMID_RAW), reading(0x0102, 0x2710, {1, 2, 3, 4, 5, 6}),
                 reading(0x0103, 0x0100, TEMP_RAW)});
    ASSERT_EQ(run_job(BK_CMD_MEASURE), BK_RC_OK);
    const NodeRecord first = knoten(0);
    lines.clear();
    bk_bustarn.sel_index = 2;
    EXPECT_EQ(run_job(BK_CMD_MEASURE), BK_RC_OK);
    EXPECT_EQ(lines, (std::vector<std::string>{"Measure 1 Sensors (8000 msec)",
                                               "No.2: Raw:34000 -> 9.6314 oC", "OK"}));
    EXPECT_NEAR(pulse_ms(), 8100, 1);
    EXPECT_EQ(knoten(0).reading.n_values, 2);
    EXPECT_EQ(knoten(0).reading.value[1], first.reading.value[1]);
    EXPECT_EQ(knoten(0).reading_ms, first.reading_ms);
    EXPECT_EQ(knoten(1).reading.n_values, 3);
    EXPECT_EQ(knoten(2).reading.n_values, 1);
    // The cycle returns only what it read.
    const std::vector<NodeReading> cycle = cycle_readings(bk_bustarn.cycles);
    ASSERT_EQ(cycle.size(), 1u);
    EXPECT_EQ(cycle[0].index, 2);
    EXPECT_FALSE(cycle[0].stale);
}

TEST_F(MeasureTest, UncataloguedTypesAreReadShortWithTheShortestPulse) {
    start_nodes({reading(0x0101, 0x0007, {0x11, 0x22, 0x33})});
    EXPECT_EQ(run_job(BK_CMD_MEASURE), BK_RC_OK);
    EXPECT_EQ(lines, (std::vector<std::string>{"Measure 1 Sensors (0 msec)", "OK"}));
    EXPECT_NEAR(pulse_ms(), 100, 1);
    // Read kind 0: two bytes.
    EXPECT_EQ(knoten(0).raw[0], 0x11);
    EXPECT_EQ(knoten(0).raw[1], 0x22);
    EXPECT_EQ(knoten(0).raw[2], 0x00);
    EXPECT_STREQ(knoten(0).reading.unit_text(), "(??\?)");
}

TEST_F(MeasureTest, NothingToMeasureIsAnError) {
    for (int nodes : {0, 2}) {
        SCOPED_TRACE(nodes);
        start_nodes(std::vector<sim::SimNodeConfig>(nodes, reading(0x0101, 0x0100, TEMP_RAW)));
        bk_bustarn.sel_index = 2; // no node when the table is empty, past the end otherwise
        lines.clear();
        EXPECT_EQ(run_job(BK_CMD_MEASURE), BK_RC_ERROR);
        EXPECT_EQ(lines, std::vector<std::string>{"*** ERROR: NO SENSORS! ***"});
        bk_stop();
    }
}

// A node that stops answering keeps the reading (and the bytes) it last
// gave, marked stale with its time; the nodes after it keep theirs unmarked.
TEST_F(MeasureTest, ReadFailureStopsTheCycleAndKeepsTheLastReadingsStale) {
    sim::SimNodeConfig mute = reading(0x0102, 0x0100, {0xD1, 0x84});
    mute.silent_after = 1;
    start_nodes({reading(0x0101, 0x0100, TEMP_RAW), mute, reading(0x0103, 0x0100, TEMP_RAW)});
    ASSERT_EQ(run_job(BK_CMD_MEASURE), BK_RC_OK);
    const int64_t first_ms = knoten(1).reading_ms;
    EXPECT_GT(first_ms, 0);
    clock.sleep_ms(60000);
    lines.clear();
    measured_flag = 0;

    EXPECT_EQ(run_job(BK_CMD_MEASURE), BK_RC_ERROR);
    EXPECT_EQ(lines, (std::vector<std::string>{"Measure 3 Sensors (800 msec)",
                                               "No.0: Raw:34000 -> 9.6314 oC",
                                               "*** ERROR: READ ERROR! No. 1, Adr. 0102 ***"}));
    EXPECT_GT(knoten(0).reading_ms, first_ms);
    EXPECT_EQ(knoten(1).stale, 1);
    EXPECT_EQ(knoten(1).reading_ms, first_ms);
    EXPECT_NEAR(knoten(1).reading.value[0], 9.6392, 1e-4);
    EXPECT_EQ(knoten(1).raw[0], 0xD1);
    EXPECT_EQ(knoten(2).stale, 0);
    EXPECT_EQ(knoten(2).reading.n_values, 1);
    EXPECT_EQ(measured_flag, 0);

    const std::vector<NodeReading> cycle = cycle_readings(bk_bustarn.cycles);
    ASSERT_EQ(cycle.size(), 2u);
    EXPECT_FALSE(cycle[0].stale);
    EXPECT_TRUE(cycle[1].stale);
    EXPECT_EQ(cycle[1].time_ms, first_ms);
}

TEST_F(MeasureTest, CancelIsSeenBeforeEachRecord) {
    start_nodes({reading(0x0101, 0x0100, TEMP_RAW), reading(0x0102, 0x0100, TEMP_RAW)});
    // Asked for while the first node is read: it is converted, the second is not read.
    bus_set_trace([](uint8_t, int) {
        if (bk_progress()->load() == 20) bk_cancel();
    });
    EXPECT_EQ(run_job(BK_CMD_MEASURE), BK_RC_CANCEL);
    EXPECT_EQ(lines, (std::vector<std::string>{"Measure 2 Sensors (800 msec)",
                                               "No.0: Raw:34000 -> 9.6314 oC", "*** CANCEL ***"}));
    EXPECT_EQ(knoten(0).reading.n_values, 1);
    EXPECT_EQ(knoten(1).reading.n_values, 0);
    EXPECT_EQ(measured_flag, 0);
}

} // namespace
