#include "support/engine_test.h"

#include <cstdio>

using namespace selvane;
using namespace selvane::test;

namespace {

class IfTestTest : public EngineTest {
  protected:
    // Runs the test and gives the milliseconds it reported (-1 without the
    // time line) and the virtual time it took.
    int run(double& took_ms) {
        const double start = elapsed_ms();
        EXPECT_EQ(run_job(BK_CMD_IF_TEST), BK_RC_OK);
        took_ms = elapsed_ms() - start;
        int ms = -1;
        if (!lines.empty()) std::sscanf(lines.back().c_str(), "Test time: %d msec", &ms);
        return ms;
    }

    static std::vector<std::string> counts(int step) {
        std::vector<std::string> text;
        for (int p = 10; p <= 100; p += 10)
            text.push_back("Test " + std::to_string(p) + "%: " + std::to_string(p * 10 * step) +
                           "/1000 OK");
        return text;
    }

    std::vector<std::string> count_lines() {
        return std::vector<std::string>(lines.begin() + 1, lines.begin() + 11);
    }
};

TEST_F(IfTestTest, WorkingAdapterEchoesEveryBit) {
    sim::SimBusConfig config;
    config.nodes = {node(0x1234)};
    start_engine(config);
    ProgressLog progress;
    count_exchanges();
    bus_set_trace([&](uint8_t sent, int) {
        ++exchanges;
        EXPECT_EQ(sent, 0xFE);
        progress.note();
    });
    double took;
    const int ms = run(took);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "Interface Test (Latency Timer: 2 msec)");
    EXPECT_EQ(count_lines(), counts(1));
    EXPECT_GT(ms, 0);
    EXPECT_LE(ms, took);
    EXPECT_EQ(exchanges, 1000);
    std::vector<int> percent(100);
    for (int i = 0; i < 100; ++i) percent[i] = i;
    EXPECT_EQ(progress.values(), percent);
}

TEST_F(IfTestTest, DeadOrStuckLineCountsNothing) {
    struct Case {
        sim::LineMode line;
        int min_ms, max_ms;
    };
    // Without echo every bit waits the link's 50 ms; a low line answers at once.
    for (const Case& c :
         {Case{sim::LineMode::NoEcho, 50000, 52000}, Case{sim::LineMode::Low, 0, 5000}}) {
        sim::SimBusConfig config;
        config.line = c.line;
        start_engine(config);
        lines.clear();
        double took;
        const int ms = run(took);
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(count_lines(), counts(0));
        EXPECT_GE(ms, c.min_ms);
        EXPECT_LE(ms, c.max_ms);
        bk_stop();
    }
}

TEST_F(IfTestTest, CancelStopsWithoutTheTimeLine) {
    start_engine({});
    bus_set_trace([](uint8_t, int) {
        if (bk_progress()->load() == 35) bk_cancel();
    });
    double took;
    EXPECT_EQ(run(took), -1);
    EXPECT_EQ(lines, (std::vector<std::string>{"Interface Test (Latency Timer: 2 msec)",
                                               "Test 10%: 100/1000 OK", "Test 20%: 200/1000 OK",
                                               "Test 30%: 300/1000 OK"}));
}

TEST_F(IfTestTest, FailedLatencyReadStillTests) {
    start_engine({});
    driver->fail("FT_GetLatencyTimer");
    double took;
    EXPECT_GT(run(took), 0);
    EXPECT_EQ(lines[0], "Interface Test (Latency Timer: -1 msec)");
    EXPECT_EQ(lines.size(), 12u);
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].text, "FT_GetLatencyTimer() failed");
}

} // namespace
