#include "bus/bus_bits.h"
#include "diag/term.h"
#include "engine/engine.h"
#include "engine/jobs/jobs.h"
#include "engine/worker.h"
#include "link/clock.h"
#include "link/ftdi_link.h"

namespace selvane {

// Sends a thousand bare read slots and counts the echoes that come back as
// 1: a check of the path host - adapter - line - adapter - host that talks
// to no node. The time taken shows how fast the adapter answers.
int bk_if_test() {
    term_printf("Interface Test (Latency Timer: %d msec)\n", ftdi_get_latency());
    const uint32_t start = clock().tick_ms();
    int ok = 0;
    for (int k = 0; k < 1000; ++k) {
        if (bus_bit(1) == 1) ++ok;
        if (k % 100 == 99) term_printf("Test %d%%: %d/1000 OK\n", (k + 1) / 10, ok);
        bks_set_progress(k / 10);
        if (!bks_still(BK_CMD_IF_TEST)) return BK_RC_OK;
    }
    term_printf("Test time: %d msec\n", static_cast<int>(clock().tick_ms() - start));
    return BK_RC_OK;
}

} // namespace selvane
