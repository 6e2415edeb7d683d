#include "engine_test.h"

#include "link/ftdi_link.h"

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
    set_sound_sink(&sink);
    EXPECT_EQ(run_job(BK_CMD_BEEP_TEST), BK_RC_OK);
    set_sound_sink(&sounds);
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

TEST(EngineStartTest, NoAdapterMeansNoEngine) {
    VirtualClock clock;
    set_clock(&clock);
    RecordingReportSink reports;
    set_report_sink(&reports);
    sim::SimBusConfig config;
    config.adapters.clear();
    sim::SimDriver driver(config);
    ftdi_set_driver(&driver);
    EXPECT_EQ(bk_start(), -1);
    EXPECT_EQ(bk_engine.bk_init, 0);
    EXPECT_FALSE(bk_engine.bks_thread_handle.joinable());
    ftdi_link_reset();
    ftdi_set_driver(nullptr);
    set_report_sink(nullptr);
    set_clock(nullptr);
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
