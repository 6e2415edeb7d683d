#include "engine/engine.h"

#include "diag/report.h"
#include "diag/term.h"
#include "engine/worker.h"
#include "link/ftdi_link.h"

namespace selvane {

BkEngineState bk_engine;

int bk_start() {
    BkEngineState& e = bk_engine;
    ERR_ASSERT_AS(e.bk_init == 0, "bk_init == 0");
    {
        std::lock_guard lock(e.bks_lock);
        e.bks_cmd = BK_CMD_NONE;
        e.bks_result = BK_RC_OK;
    }
    term_start();
    if (ftdi_open() != 0) return -1;
    e.bks_event = std::make_unique<AutoResetEvent>();
    e.bks_exit_code = BK_STILL_ACTIVE;
    e.bks_exit_event.try_wait();
    try {
        e.bks_thread_handle = std::thread(bks_thread);
    } catch (const std::system_error&) {
    }
    ERR_ASSERT_AS(e.bks_thread_handle.joinable(), "bks_thread_handle");
    e.bk_init = 1;
    return 0;
}

namespace {

// Polls the worker's exit code as a thread query would, waiting for its end
// signal between polls so a prompt exit costs no waiting. The waits are real:
// the worker's progress is not measured in virtual time.
bool worker_ended_in_time() {
    BkEngineState& e = bk_engine;
    for (int i = 0; i < e.bks_stop_polls; ++i) {
        if (e.bks_exit_code.load() != BK_STILL_ACTIVE) return true;
        e.bks_exit_event.wait_for(std::chrono::milliseconds(BK_STOP_POLL_MS));
    }
    return e.bks_exit_code.load() != BK_STILL_ACTIVE;
}

// Hands the link over to a worker still running; false when it ended in the
// meantime after all.
bool worker_abandoned() {
    int still = BK_STILL_ACTIVE;
    return bk_engine.bks_exit_code.compare_exchange_strong(still, BK_ABANDONED);
}

} // namespace

int bk_stop() {
    BkEngineState& e = bk_engine;
    ERR_ASSERT_AS(e.bk_init != 0, "bk_init != 0");
    e.bk_init = 0;
    bk_post(BK_CMD_EXIT);
    if (!worker_ended_in_time() && worker_abandoned()) {
        // Left to itself, as a closed handle would; it may still wait on its
        // event, so the event stays, and the link stays open under it.
        e.bks_thread_handle.detach();
        term_stop();
        return -1;
    }
    e.bks_thread_handle.join();
    e.bks_event.reset();
    int closed = ftdi_close();
    term_stop();
    return closed != 0 ? -2 : 0;
}

void bk_post(int cmd, int node) {
    BkEngineState& e = bk_engine;
    {
        std::lock_guard lock(e.bks_lock);
        ERR_ASSERT_AS(e.bks_cmd == BK_CMD_NONE, "bks_cmd==BK_CMD_NONE");
        e.bks_cmd = cmd;
        e.bks_node = node;
        e.bks_result = BK_RC_BUSY;
    }
    e.bks_event->signal();
}

int bk_get_cmd() {
    std::lock_guard lock(bk_engine.bks_lock);
    return bk_engine.bks_cmd;
}

int bk_get_result() {
    std::lock_guard lock(bk_engine.bks_lock);
    return bk_engine.bks_result;
}

void bk_cancel() {
    std::lock_guard lock(bk_engine.bks_lock);
    if (bk_engine.bks_cmd != BK_CMD_NONE) bk_engine.bks_cmd = BK_CMD_CANCEL;
}

std::atomic<int32_t>* bk_progress() {
    return &bk_engine.bks_progress;
}

int bk_wait_result(std::chrono::milliseconds timeout) {
    BkEngineState& e = bk_engine;
    std::unique_lock lock(e.bks_lock);
    e.bks_done.wait_for(lock, timeout, [&] { return e.bks_result != BK_RC_BUSY; });
    return e.bks_result;
}

void bk_set_job_ended(BkJobEnded ended) {
    std::lock_guard lock(bk_engine.bks_ended_lock);
    bk_engine.bks_ended = std::move(ended);
}

} // namespace selvane
