#pragma once

// The state the engine's interface (engine.h) and its worker thread share.

#include "engine/commands.h"
#include "link/auto_reset_event.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace selvane {

// What a thread exit-code query gives while the thread runs.
constexpr int BK_STILL_ACTIVE = 259;
// The exit code bk_stop leaves for a worker it stopped waiting for: that
// worker closes the link itself as it ends.
constexpr int BK_ABANDONED = -259;
constexpr int BK_STOP_POLLS = 300;
constexpr int BK_STOP_POLL_MS = 3;

// Told on the worker thread that a job has ended, once its result shows.
using BkJobEnded = std::function<void(int result)>;

struct BkEngineState {
    int bk_init = 0;
    std::mutex bks_lock; // guards bks_cmd, bks_node and bks_result; never held with term_lock
    std::condition_variable bks_done; // with bks_lock: a job's result was published
    int bks_cmd = BK_CMD_NONE;
    int bks_node = BK_ALL_NODES; // the node the pending or running job works on
    int bks_result = BK_RC_OK;
    // Written by the worker, read by the interface without a lock.
    std::atomic<int32_t> bks_progress{0};
    std::unique_ptr<AutoResetEvent> bks_event; // wakes the worker for a new command
    std::thread bks_thread_handle;
    std::atomic<int> bks_exit_code{BK_STILL_ACTIVE}; // the worker's exit code once it ended
    AutoResetEvent bks_exit_event;                   // signalled as the worker ends
    int bks_stop_polls = BK_STOP_POLLS;              // how long bk_stop waits for the worker
    // Guards bks_ended; held from a result's publishing until bks_ended was
    // told of it, and taken before bks_lock.
    std::mutex bks_ended_lock;
    BkJobEnded bks_ended;
};

extern BkEngineState bk_engine;

} // namespace selvane
