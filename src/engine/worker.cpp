#include "engine/worker.h"

#include "diag/report.h"
#include "diag/term.h"
#include "engine/engine_state.h"
#include "engine/jobs/job_table.h"
#include "engine/node_table.h"
#include "link/ftdi_link.h"

namespace selvane {

namespace {

void set_progress(int32_t percent) {
    bk_engine.bks_progress.store(percent, std::memory_order_relaxed);
}

// A job's view of the worker: its progress goes to bks_progress, and it is
// wanted as long as bks_cmd still holds its command.
class WorkerContext final : public JobContext {
  public:
    explicit WorkerContext(int cmd) : cmd_(cmd) {}
    void progress(int32_t percent) override { set_progress(percent); }
    bool still_wanted() override {
        std::lock_guard lock(bk_engine.bks_lock);
        return bk_engine.bks_cmd == cmd_;
    }

  private:
    int cmd_;
};

// The progress goes back to 0 before the result shows, so whoever sees the
// result also sees the idle progress. A stop asked for during the job stays.
// Whoever is told of the end is told after the result shows; taking the
// listener away waits until it has been told.
void publish(int result) {
    BkEngineState& e = bk_engine;
    set_progress(0);
    std::lock_guard telling(e.bks_ended_lock);
    {
        std::lock_guard lock(e.bks_lock);
        if (e.bks_cmd != BK_CMD_EXIT) e.bks_cmd = BK_CMD_NONE;
        e.bks_result = result;
    }
    e.bks_done.notify_all();
    if (e.bks_ended) e.bks_ended(result);
}

// A node job sees its node as the selection; the operator's comes back after.
int run_entry(const BkJobEntry& job, int cmd, int node) {
    WorkerContext context(cmd);
    if (job.target == JobTarget::Bus) return job.run(context);
    BusTarn& t = bk_bustarn;
    const int selected = t.sel_index;
    t.sel_index = node;
    const int result = job.run(context);
    t.sel_index = selected;
    return result;
}

// Runs the job of command c and gives the result to publish.
int dispatch(int c, int node) {
    if (c == BK_CMD_CANCEL) {
        // Cancelled after posting but before the worker read it: the operator
        // asked for the stop, so it ends as any cancelled job does.
        term_printf("*** CANCEL ***\n");
        return BK_RC_CANCEL;
    }
    const BkJobEntry* job = bk_job_entry(c);
    if (!job) {
        err_report(ERR_ERROR, "Illegal 'bks_cmd' (%d)", c);
        return BK_RC_OK;
    }
    const int r = run_entry(*job, c, node);
    return job->always_done ? BK_RC_OK : r;
}

} // namespace

// bk_start publishes the idle state before the thread exists, so a command
// posted at once cannot be wiped out by the worker's first publish.
void bks_thread() {
    BkEngineState& e = bk_engine;
    set_progress(0);
    for (;;) {
        e.bks_event->wait();
        int c, node;
        {
            std::lock_guard lock(e.bks_lock);
            c = e.bks_cmd;
            node = e.bks_node;
        }
        if (c == BK_CMD_EXIT) break;
        publish(dispatch(c, node));
    }
    // bk_stop gave up waiting: nobody else may close the link now.
    if (e.bks_exit_code.exchange(1) == BK_ABANDONED) ftdi_close();
    e.bks_exit_event.signal();
}

} // namespace selvane
