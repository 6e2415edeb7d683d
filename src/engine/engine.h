#pragma once

// The bus engine: one worker thread runs one bus job at a time. The operator
// interface posts a command with the node it is for, learns of the job's end
// (told at once through bk_set_job_ended, or by asking bk_get_result), reads
// the progress meanwhile, and may ask the running job to cancel.

#include "engine/commands.h"
#include "engine/engine_state.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace selvane {

// Opens the link and starts the worker; -1 when the link could not be opened.
int bk_start();
// Ends the worker and closes the link: 0, -1 when the worker did not end in
// time (it may be inside the driver: it is left running and closes the link
// itself when it ends), -2 when closing the link failed. No job may run.
int bk_stop();
// Hands a command to the idle worker. A node job works on node, an index
// into the node table (a measurement also on BK_ALL_NODES, every node): the
// worker makes it the selected node (sel_index) while the job runs and puts
// the operator's selection back before the result shows. A job on the whole
// bus does not use node.
void bk_post(int cmd, int node = BK_ALL_NODES);
int bk_get_cmd();
int bk_get_result();
// Asks the pending or running job to stop; nothing happens while idle.
void bk_cancel();
std::atomic<int32_t>* bk_progress();

// Waits in real time until no job is pending or running, at most timeout;
// the result as bk_get_result gives it.
int bk_wait_result(std::chrono::milliseconds timeout);

// Installs what is told, on the worker thread, that a job has ended; its
// result already shows. It should only hand the news on (the window posts
// it to its own thread). Once this returns with another one installed, the
// old one is not running and will not be called again. nullptr: nobody.
void bk_set_job_ended(BkJobEnded ended);

} // namespace selvane
