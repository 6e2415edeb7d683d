// Operations: the jobs of one operator action share one progress bar and
// one cancel.

#include "diag/term.h"
#include "engine/job_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace selvane;

namespace {

// Runs no job on a bus: notes the operation's progress as each job starts
// and ends, and lets a test act while a job "runs".
class NotingRunner final : public JobRunner {
  public:
    std::vector<std::pair<int, int>> shown; // percent at each job's start and end
    std::vector<int> ran;                   // the commands that ran
    std::function<int(int cmd)> during;     // what a job does; its result
    bool asked = false;                     // a stop asked for the runner's own way

  protected:
    int wait_job(int cmd, int) override {
        ran.push_back(cmd);
        const int start = operation_percent(0);
        const int result = during ? during(cmd) : BK_RC_OK;
        shown.push_back({start, operation_percent(100)});
        return result;
    }
    bool cancel_asked() const override { return asked; }
};

class JobRunnerTest : public ::testing::Test {
  protected:
    JobRunnerTest() { term_start(); }
    ~JobRunnerTest() override { term_stop(); }

    std::vector<std::string> terminal() {
        std::vector<std::string> lines;
        drain_terminal([&](const char* line) { lines.push_back(line); });
        return lines;
    }

    NotingRunner runner;
};

struct ProgressCase {
    const char* what;
    std::function<void(JobRunner&)> work;
    std::vector<std::pair<int, int>> shown;
};

void jobs(JobRunner& r, int n) {
    for (int i = 0; i < n; ++i) r.run_job(BK_CMD_READ_TYPE, 0);
}

TEST_F(JobRunnerTest, ProgressRunsOnceOverTheWholeOperation) {
    const ProgressCase cases[] = {
        {"a job of its own", [](JobRunner& r) { jobs(r, 1); }, {{0, 100}}},
        {"four jobs",
         [](JobRunner& r) {
             JobOperation op(r, 4);
             jobs(r, 4);
         },
         {{0, 25}, {25, 50}, {50, 75}, {75, 100}}},
        {"a scan, then three reads",
         [](JobRunner& r) {
             JobOperation op(r, 2);
             jobs(r, 1);
             JobOperation inner(r, 3);
             jobs(r, 3);
         },
         {{0, 50}, {50, 66}, {66, 83}, {83, 100}}},
        {"nothing to complete, then the measurement",
         [](JobRunner& r) {
             JobOperation op(r, 2);
             { JobOperation nothing(r, 0); }
             jobs(r, 1);
         },
         {{50, 100}}},
        {"more jobs than planned never go back",
         [](JobRunner& r) {
             JobOperation op(r, 1);
             jobs(r, 2);
         },
         {{0, 100}, {100, 100}}},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.what);
        runner.shown.clear();
        c.work(runner);
        EXPECT_EQ(runner.shown, c.shown);
    }
}

TEST_F(JobRunnerTest, OneCancelEndsTheOperationAfterTheRunningJob) {
    // The cancel comes while the first job runs; that job ends well all the same.
    runner.during = [this](int cmd) {
        if (cmd == BK_CMD_READ_TYPE) runner.cancel();
        return BK_RC_OK;
    };
    {
        JobOperation op(runner, 3);
        EXPECT_EQ(runner.run_job(BK_CMD_READ_TYPE, 0), BK_RC_OK);
        EXPECT_EQ(runner.run_job(BK_CMD_READ_COEFF, 0), BK_RC_CANCEL);
        EXPECT_EQ(runner.run_job(BK_CMD_READ_USER, 0), BK_RC_CANCEL);
    }
    EXPECT_EQ(runner.ran, std::vector<int>{BK_CMD_READ_TYPE});
    EXPECT_EQ(terminal(), std::vector<std::string>{"*** CANCEL ***"});

    // The next operation runs again.
    runner.ran.clear();
    EXPECT_EQ(runner.run_job(BK_CMD_READ_COEFF, 0), BK_RC_OK);
    EXPECT_EQ(runner.ran, std::vector<int>{BK_CMD_READ_COEFF});
}

TEST_F(JobRunnerTest, AJobThatSaidCancelIsNotEchoed) {
    runner.during = [this](int) {
        runner.cancel();
        term_printf("*** CANCEL ***\n"); // as a job with a checkpoint does
        return BK_RC_CANCEL;
    };
    JobOperation op(runner, 2);
    EXPECT_EQ(runner.run_job(BK_CMD_SCAN, BK_ALL_NODES), BK_RC_CANCEL);
    EXPECT_EQ(runner.run_job(BK_CMD_READ_TYPE, 0), BK_RC_CANCEL);
    EXPECT_EQ(runner.ran, std::vector<int>{BK_CMD_SCAN});
    EXPECT_EQ(terminal(), std::vector<std::string>{"*** CANCEL ***"});
}

TEST_F(JobRunnerTest, AStopAskedTheRunnersOwnWayEndsTheOperationToo) {
    runner.during = [this](int) {
        runner.asked = true; // Ctrl-C on the command line
        return BK_RC_OK;
    };
    JobOperation op(runner, 2);
    EXPECT_EQ(runner.run_job(BK_CMD_READ_TYPE, 0), BK_RC_OK);
    EXPECT_EQ(runner.run_job(BK_CMD_READ_USER, 0), BK_RC_CANCEL);
    EXPECT_EQ(runner.ran, std::vector<int>{BK_CMD_READ_TYPE});
    EXPECT_EQ(terminal(), std::vector<std::string>{"*** CANCEL ***"});
}

} // namespace
