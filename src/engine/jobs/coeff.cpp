#include "bus/bus_bits.h"
#include "diag/report.h"
#include "diag/term.h"
#include "engine/engine.h"
#include "engine/jobs/job_support.h"
#include "engine/jobs/jobs.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"
#include "engine/worker.h"

namespace selvane {

namespace {

int cancelled() {
    term_printf("*** CANCEL ***\n");
    return BK_RC_CANCEL;
}

} // namespace

int bk_read_coeff() {
    NodeRecord& n = bk_selected();
    bus_reset();
    const int count = sensor_types[n.typ_index].coeff_count;
    n.coeff_rd_flag = 0;
    term_printf("Read Coeff[%d] of Adr. %04X\n", count, n.adr);
    for (int i = 0; i < count; ++i) {
        int value = read_reg(n.adr, REG_COEFF + i);
        bks_set_progress(i * 100 / count);
        if (value < 0) return job_error("*** ERROR: READ ERROR! ***\n");
        n.coeff[i] = static_cast<uint8_t>(value);
        if (!bks_still(BK_CMD_READ_COEFF)) return cancelled();
    }
    n.coeff_rd_flag = count;
    term_printf("OK\n");
    return BK_RC_OK;
}

// Only coefficients read completely from this node with its present type may
// be written back.
int bk_write_coeff() {
    const NodeRecord& n = bk_selected();
    bus_reset();
    const int idx = bk_bustarn.sel_index;
    const int anz = sensor_types[n.typ_index].coeff_count;
    ERR_ASSERT_AS(anz == bk_bustarn.knoten[idx].coeff_rd_flag,
                  "anz==bk_bustarn.knoten[idx].coeff_rd_flag");
    term_printf("Write Coeff[%d] of Adr. %04X\n", anz, n.adr);
    for (int i = 0; i < anz; ++i) {
        int r = write_reg(n.adr, REG_COEFF + i, n.coeff[i]);
        bks_set_progress(i * 100 / anz);
        if (r != 0) return job_error("*** ERROR: WRITE ERROR! ***\n");
        if (!bks_still(BK_CMD_WRITE_COEFF)) return cancelled();
    }
    term_printf("OK\n");
    return BK_RC_OK;
}

} // namespace selvane
