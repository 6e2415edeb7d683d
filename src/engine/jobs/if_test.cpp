#include "bus/bus_bits.h"
#include "engine/jobs/jobs.h"
#include "link/clock.h"
#include "link/ftdi_link.h"

namespace selvane {

// Sends a thousand bare read slots and counts the echoes that come back as
// 1: a check of the path host - adapter - line - adapter - host that talks
// to no node. The time taken shows how fast the adapter answers.
int bk_if_test(JobContext& job) {
    job.print("Interface Test (Latency Timer: %d msec)\n", ftdi_get_latency());
    const uint32_t start = clock().tick_ms();
    int ok = 0;
    for (int k = 0; k < 1000; ++k) {
        if (bus_bit(1) == 1) ++ok;
        if (k % 100 == 99) job.print("Test %d%%: %d/1000 OK\n", (k + 1) / 10, ok);
        job.progress(k / 10);
        if (!job.still_wanted()) return BK_RC_OK;
    }
    job.print("Test time: %d msec\n", static_cast<int>(clock().tick_ms() - start));
    return BK_RC_OK;
}

} // namespace selvane
