#include "diag/sound.h"
#include "engine/jobs/jobs.h"
#include "link/clock.h"

namespace selvane {

// Sounds and counts for about five seconds, so an operator can check that
// the worker, the terminal and the progress dialog are alive.
int bk_beep_test(JobContext& job) {
    for (int i = 0; i < 25; ++i) {
        sys_beep(SysSound::Default);
        job.print("Test %d\n", i * 5);
        clock().sleep_ms(200);
        job.progress(i * 5);
        if (!job.still_wanted()) break;
    }
    return BK_RC_OK;
}

} // namespace selvane
