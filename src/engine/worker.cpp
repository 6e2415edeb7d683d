#include "engine/worker.h"

#include "diag/report.h"
#include "diag/term.h"
#include "engine/engine.h"
#include "engine/jobs/jobs.h"
#include "link/ftdi_link.h"

namespace selvane {

BkJob bk_job_for(int cmd) {
    switch (cmd) {
    case BK_CMD_BEEP_TEST: return bk_beep_test;
    case BK_CMD_SCAN: return bk_scan;
    case BK_CMD_READ_TYPE: return bk_read_type;
    case BK_CMD_READ_USER: return bk_read_user;
    case BK_CMD_WRITE_USER: return bk_write_user;
    case BK_CMD_WRITE_SYS: return bk_write_sys;
    case BK_CMD_READ_COEFF: return bk_read_coeff;
    case BK_CMD_WRITE_COEFF: return bk_write_coeff;
    case BK_CMD_MEASURE: return bk_measure;
    case BK_CMD_IF_TEST: return bk_if_test;
    default: return nullptr;
    }
}

void bks_set_progress(int32_t percent) {
    bk_engine.bks_progress.store(percent, std::memory_order_relaxed);
}

bool bks_still(int cmd) {
    return bk_get_cmd() == cmd;
}

namespace {

// The progress goes back to 0 before the result shows, so whoever sees the
// result also sees the idle progress. A stop asked for during the job stays.
void publish(int result) {
    BkEngineState& e = bk_engine;
    bks_set_progress(0);
    {
        std::lock_guard lock(e.bks_lock);
        if (e.bks_cmd != BK_CMD_EXIT) e.bks_cmd = BK_CMD_NONE;
        e.bks_result = result;
    }
    e.bks_done.notify_all();
}

// Runs the job of command c and gives the result to publish.
int dispatch(int c) {
    if (c == BK_CMD_CANCEL) {
        // Cancelled after posting but before the worker read it: the operator
        // asked for the stop, so it ends as any cancelled job does.
        term_printf("*** CANCEL ***\n");
        return BK_RC_CANCEL;
    }
    BkJob job = bk_job_for(c);
    if (!job) {
        err_report(ERR_ERROR, "Illegal 'bks_cmd' (%d)", c);
        return BK_RC_OK;
    }
    int r = job();
    // The beep test and the interface test count as done however they end.
    return c == BK_CMD_BEEP_TEST || c == BK_CMD_IF_TEST ? BK_RC_OK : r;
}

} // namespace

// bk_start publishes the idle state before the thread exists, so a command
// posted at once cannot be wiped out by the worker's first publish.
void bks_thread() {
    BkEngineState& e = bk_engine;
    bks_set_progress(0);
    for (;;) {
        e.bks_event->wait();
        int c;
        {
            std::lock_guard lock(e.bks_lock);
            c = e.bks_cmd;
        }
        if (c == BK_CMD_EXIT) break;
        publish(dispatch(c));
    }
    // bk_stop gave up waiting: nobody else may close the link now.
    if (e.bks_exit_code.exchange(1) == BK_ABANDONED) ftdi_close();
    e.bks_exit_event.signal();
}

} // namespace selvane
