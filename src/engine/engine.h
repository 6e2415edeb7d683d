#pragma once

// The bus engine: one worker thread runs one bus job at a time. The operator
// interface posts a command, polls the result (and the progress) until the
// job has ended, and may ask the running job to cancel.

#include "link/auto_reset_event.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace selvane {

// Command codes
constexpr int BK_CMD_CANCEL = -1; // written by bk_cancel over a running command
constexpr int BK_CMD_NONE = 0;
constexpr int BK_CMD_EXIT = 1;
constexpr int BK_CMD_BEEP_TEST = 2;
constexpr int BK_CMD_SCAN = 3;
constexpr int BK_CMD_READ_TYPE = 4;
constexpr int BK_CMD_READ_USER = 5;
constexpr int BK_CMD_WRITE_USER = 6;
constexpr int BK_CMD_WRITE_SYS = 7;
constexpr int BK_CMD_READ_COEFF = 8;
constexpr int BK_CMD_WRITE_COEFF = 9;
constexpr int BK_CMD_MEASURE = 10;
constexpr int BK_CMD_IF_TEST = 11;

// Job results
constexpr int BK_RC_BUSY = 1;
constexpr int BK_RC_OK = 2;
constexpr int BK_RC_CANCEL = -1;
constexpr int BK_RC_ERROR = -2;

// What a thread exit-code query gives while the thread runs.
constexpr int BK_STILL_ACTIVE = 259;
// The exit code bk_stop leaves for a worker it stopped waiting for: that
// worker closes the link itself as it ends.
constexpr int BK_ABANDONED = -259;
constexpr int BK_STOP_POLLS = 300;
constexpr int BK_STOP_POLL_MS = 3;

struct BkEngineState {
    int bk_init = 0;
    std::mutex bks_lock;              // guards bks_cmd and bks_result; never held with term_lock
    std::condition_variable bks_done; // with bks_lock: a job's result was published
    int bks_cmd = BK_CMD_NONE;
    int bks_result = BK_RC_OK;
    // Written by the worker, read by the interface without a lock.
    std::atomic<int32_t> bks_progress{0};
    std::unique_ptr<AutoResetEvent> bks_event; // wakes the worker for a new command
    std::thread bks_thread_handle;
    std::atomic<int> bks_exit_code{BK_STILL_ACTIVE}; // the worker's exit code once it ended
    AutoResetEvent bks_exit_event;                   // signalled as the worker ends
    int bks_stop_polls = BK_STOP_POLLS;              // how long bk_stop waits for the worker
};

extern BkEngineState bk_engine;

// Opens the link and starts the worker; -1 when the link could not be opened.
int bk_start();
// Ends the worker and closes the link: 0, -1 when the worker did not end in
// time (it may be inside the driver: it is left running and closes the link
// itself when it ends), -2 when closing the link failed. No job may run.
int bk_stop();
// Hands a command to the idle worker.
void bk_post(int cmd);
int bk_get_cmd();
int bk_get_result();
// Asks the pending or running job to stop; nothing happens while idle.
void bk_cancel();
std::atomic<int32_t>* bk_progress();

// Waits in real time until no job is pending or running, at most timeout;
// the result as bk_get_result gives it.
int bk_wait_result(std::chrono::milliseconds timeout);

} // namespace selvane
