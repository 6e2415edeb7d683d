#pragma once

// The worker thread of the bus engine and the jobs it dispatches to.

#include <cstdint>

namespace selvane {

// The worker: waits for a command, runs its job, publishes the result.
void bks_thread();

// A bus job: returns BK_RC_OK, BK_RC_CANCEL or BK_RC_ERROR.
using BkJob = int (*)();
// The job of a command code, or nullptr when the code names none.
BkJob bk_job_for(int cmd);

// Jobs report their progress in percent through this.
void bks_set_progress(int32_t percent);
// True while the running job's command has not been cancelled.
bool bks_still(int cmd);

} // namespace selvane
