#include "bus/bus_bits.h"
#include "diag/report.h"
#include "engine/jobs/job_support.h"
#include "engine/jobs/jobs.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"

namespace selvane {

int bk_read_coeff(JobContext& job) {
    NodeRecord& n = bk_selected();
    bus_reset();
    const int count = sensor_types[n.typ_index].coeff_count;
    n.coeff_rd_flag = 0;
    job.print("Read Coeff[%d] of Adr. %04X\n", count, n.adr);
    for (int i = 0; i < count; ++i) {
        int value = read_reg(n.adr, REG_COEFF + i);
        job.progress(i * 100 / count);
        if (value < 0) return job.fail("*** ERROR: READ ERROR! ***\n");
        n.coeff[i] = static_cast<uint8_t>(value);
        if (!job.still_wanted()) return job.cancelled();
    }
    n.coeff_rd_flag = count;
    job.print("OK\n");
    return BK_RC_OK;
}

// Only coefficients read completely from this node with its present type may
// be written back.
int bk_write_coeff(JobContext& job) {
    const NodeRecord& n = bk_selected();
    bus_reset();
    const int idx = bk_bustarn.sel_index;
    const int anz = sensor_types[n.typ_index].coeff_count;
    ERR_ASSERT_AS(anz == bk_bustarn.knoten[idx].coeff_rd_flag,
                  "anz==bk_bustarn.knoten[idx].coeff_rd_flag");
    job.print("Write Coeff[%d] of Adr. %04X\n", anz, n.adr);
    for (int i = 0; i < anz; ++i) {
        int r = write_reg(n.adr, REG_COEFF + i, n.coeff[i]);
        job.progress(i * 100 / anz);
        if (r != 0) return job.fail("*** ERROR: WRITE ERROR! ***\n");
        if (!job.still_wanted()) return job.cancelled();
    }
    job.print("OK\n");
    return BK_RC_OK;
}

} // namespace selvane
