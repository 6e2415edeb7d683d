#include "diag/sound.h"
#include "diag/term.h"
#include "engine/engine.h"
#include "engine/jobs/jobs.h"
#include "engine/worker.h"
#include "link/clock.h"

namespace selvane {

// Sounds and counts for about five seconds, so an operator can check that
// the worker, the terminal and the progress dialog are alive.
int bk_beep_test() {
    for (int i = 0; i < 25; ++i) {
        sys_beep(SysSound::Default);
        term_printf("Test %d\n", i * 5);
        clock().sleep_ms(200);
        bks_set_progress(i * 5);
        if (!bks_still(BK_CMD_BEEP_TEST)) break;
    }
    return BK_RC_OK;
}

} // namespace selvane
