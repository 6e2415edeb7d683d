#include "support/engine_test.h"

#include "link/ftdi_link.h"

#include <semaphore>

using namespace selvane;
using namespace selvane::test;

namespace {

class WorkerTest : public EngineTest {
  protected:
    void SetUp() override { start_engine(sim::SimBusConfig{}); }
};

TEST_F(WorkerTest, StartsIdleWithResultDone) {
    EXPECT_EQ(bk_get_result(), BK_RC_OK);
    EXPECT_EQ(bk_get_cmd(), BK_CMD_NONE);
    bk_cancel(); // idle: nothing to cancel
    EXPECT_EQ(bk_get_cmd(), BK_CMD_NONE);
}

TEST_F(WorkerTest, IllegalCommandIsReportedAndCountsAsDone) {
    EXPECT_EQ(run_job(12), BK_RC_OK);
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].level, ERR_ERROR);
    EXPECT_EQ(reports.reports()[0].text, "Illegal 'bks_cmd' (12)");
    EXPECT_EQ(bk_get_cmd(), BK_CMD_NONE);
}

TEST_F(WorkerTest, FailedJobPublishesItsResultAndClearsTheCommand) {
    // An empty bus: the scan ends with an error.
    EXPECT_EQ(run_job(BK_CMD_SCAN), BK_RC_ERROR);
    EXPECT_EQ(bk_get_result(), BK_RC_ERROR);
    EXPECT_EQ(bk_get_cmd(), BK_CMD_NONE);
    EXPECT_EQ(bk_progress()->load(), 0);
}

TEST_F(WorkerTest, CancelBeforeTheWorkerReadsTheCommandCancelsIt) {
    // The state bk_post and bk_cancel leave when the cancel wins the race
    // against the worker's wake-up.
    {
        std::lock_guard lock(bk_engine.bks_lock);
        bk_engine.bks_cmd = BK_CMD_CANCEL;
        bk_engine.bks_result = BK_RC_BUSY;
    }
    bk_engine.bks_event->signal();
    EXPECT_EQ(bk_wait_result(std::chrono::seconds(10)), BK_RC_CANCEL);
    drain_terminal([this](const char* line) { lines.push_back(line); });
    EXPECT_EQ(lines, std::vector<std::string>{"*** CANCEL ***"});
    EXPECT_TRUE(reports.reports().empty());
}

TEST_F(WorkerTest, BeepTestCountsToHundredTwentyInFiveSeconds) {
    EXPECT_EQ(run_job(BK_CMD_BEEP_TEST), BK_RC_OK);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines.front(), "Test 0");
    EXPECT_EQ(lines.back(), "Test 120");
    EXPECT_EQ(sounds.sounds(), std::vector<SysSound>(25, SysSound::Default));
    EXPECT_NEAR(elapsed_ms(), 5000, 1);
}

TEST_F(WorkerTest, CancelledBeepTestStopsAfterThePassAndCountsAsDone) {
    struct CancellingSink : SoundSink {
        void play(SysSound) override {
            if (++beeps == 3) bk_cancel();
        }
        int beeps = 0;
    } sink;
    {
        ScopedHandler<SoundSink> beeps(set_sound_sink, &sink, &sounds);
        EXPECT_EQ(run_job(BK_CMD_BEEP_TEST), BK_RC_OK);
    }
    EXPECT_EQ(lines.size(), 3u);
}

TEST_F(WorkerTest, StopEndsTheWorkerAndClosesTheLink) {
    EXPECT_EQ(bk_stop(), 0);
    EXPECT_EQ(bk_engine.bk_init, 0);
    EXPECT_EQ(bk_engine.bks_exit_code.load(), 1);
    EXPECT_EQ(ftdi_link.ftdi_init, 0);
}

TEST_F(WorkerTest, StopReportsALinkThatFailedToClose) {
    driver->fail("FT_Close");
    EXPECT_EQ(bk_stop(), -2);
}

// The simulated adapter, except that a write, once armed, hangs until the
// test lets it go on.
class HangingDriver final : public Port {
  public:
    explicit HangingDriver(sim::SimDriver& inner) : sim(inner) {}

    PortStatus write(const uint8_t* bytes, size_t count, size_t& written) override {
        if (armed.exchange(false)) {
            inside = true;
            entered.release();
            go_on.acquire();
            inside = false;
        }
        return sim.write(bytes, count, written);
    }
    PortStatus close() override {
        closed_inside = closed_inside || inside;
        return sim.close();
    }
    // clang-format off
    PortStatus list(std::vector<AdapterInfo>& adapters) override { return sim.list(adapters); }
    PortStatus open(const AdapterKey& key, AdapterInfo& opened) override { return sim.open(key, opened); }
    PortStatus configure(const LineParameter& parameter) override { return sim.configure(parameter); }
    PortStatus latency(uint8_t& ms) override { return sim.latency(ms); }
    PortStatus set_modem_line(ModemLine line, bool asserted) override { return sim.set_modem_line(line, asserted); }
    PortStatus read(uint8_t* bytes, size_t max, std::chrono::nanoseconds timeout, size_t& got) override { return sim.read(bytes, max, timeout, got); }
    PortStatus waiting(size_t& count) override { return sim.waiting(count); }
    PortStatus purge() override { return sim.purge(); }
    // clang-format on

    sim::SimDriver& sim;
    std::atomic<bool> armed{false}, inside{false}, closed_inside{false};
    std::binary_semaphore entered{0}, go_on{0};
};

// A worker stuck in a driver call when the program ends: bk_stop gives up
// waiting for it, but the link stays open until that worker ended.
TEST_F(EngineTest, StopLeavesTheLinkToAWorkerStuckInTheDriver) {
    sim::SimBusConfig config;
    config.nodes = {node(0x0101, 0x0100)};
    install(config);
    HangingDriver hanging(*driver);
    ftdi_set_port(&hanging);
    ASSERT_EQ(bk_start(), 0);
    bk_engine.bks_stop_polls = 1;
    hanging.armed = true;
    bk_post(BK_CMD_SCAN);
    hanging.entered.acquire();
    {
        // As if the job's caller had given up on it.
        std::lock_guard lock(bk_engine.bks_lock);
        bk_engine.bks_cmd = BK_CMD_NONE;
    }
    EXPECT_EQ(bk_stop(), -1);
    EXPECT_EQ(ftdi_link.ftdi_init, 1);
    hanging.go_on.release();
    bk_engine.bks_exit_event.wait();
    EXPECT_EQ(ftdi_link.ftdi_init, 0); // closed by the worker as it ended
    EXPECT_FALSE(hanging.closed_inside);
    bk_engine.bks_stop_polls = BK_STOP_POLLS;
}

TEST(EngineStartTest, NoAdapterMeansNoEngine) {
    VirtualClock clock;
    ScopedHandler<Clock> clock_installed(set_clock, &clock);
    RecordingReportSink reports;
    ScopedHandler<ReportSink> reports_installed(set_report_sink, &reports);
    sim::SimBusConfig config;
    config.adapters.clear();
    sim::SimDriver driver(config);
    ScopedHandler<Port> driver_installed(ftdi_set_port, &driver);
    EXPECT_EQ(bk_start(), -1);
    EXPECT_EQ(bk_engine.bk_init, 0);
    EXPECT_FALSE(bk_engine.bks_thread_handle.joinable());
    ftdi_link_reset();
}

using EngineDeathTest = WorkerTest;

TEST_F(EngineDeathTest, MisusedEngineEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(bk_start(), "bk_init == 0");
    auto post_while_pending = [] {
        {
            std::lock_guard lock(bk_engine.bks_lock);
            bk_engine.bks_cmd = BK_CMD_SCAN;
        }
        bk_post(BK_CMD_SCAN);
    };
    EXPECT_DEATH(post_while_pending(), "bks_cmd==BK_CMD_NONE");
    bk_stop();
    EXPECT_DEATH(bk_stop(), "bk_init != 0");
}

} // namespace
