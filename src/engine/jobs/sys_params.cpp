#include "bus/bus_bits.h"
#include "engine/jobs/job_support.h"
#include "engine/jobs/jobs.h"
#include "engine/node_table.h"

namespace selvane {

namespace {

// Reads a register back after a write whose own check cannot be used.
int verify(JobContext& job, int adr, int reg, int expected) {
    int got = read_reg(adr, reg);
    if (got < 0) return job.fail("*** ERROR: RE-READ ERROR! ***\n");
    if (got != expected) return job.fail("*** ERROR: VERIFY ERROR! ***\n");
    return BK_RC_OK;
}

} // namespace

// The node takes a new address in two steps: after the low byte it answers
// at the temporary address 0xFF00 + low byte, after the high byte at the new
// address. A write's own read-back goes to the address it was sent to, which
// the node has already left, so each byte is verified at its next address.
int bk_write_sys(JobContext& job) {
    const NodeRecord& n = bk_selected();
    bus_reset();
    const int low = n.adr & 0xFF;
    const int high = (n.adr >> 8) & 0xFF;
    const int temp = 0xFF00 + low;

    job.print("Write Sys.Adr.L of Adr. %04X\n", n.adr);
    write_reg(n.adr_old, REG_SYS_ADR_L, low);
    if (verify(job, temp, REG_SYS_ADR_L, low) != BK_RC_OK) return BK_RC_ERROR;
    job.progress(25);

    job.print("Write Sys.Adr.H of Adr. %04X\n", n.adr);
    write_reg(temp, REG_SYS_ADR_H, high);
    if (verify(job, n.adr, REG_SYS_ADR_H, high) != BK_RC_OK) return BK_RC_ERROR;
    job.progress(50);
    job.progress(75);

    job.print("Write Sys.Type = %d (dec.) of Adr. %04X \n", n.typ, n.adr);
    int r = write_reg(n.adr, REG_TYPE_L, n.typ);
    if (r == 0) r = write_reg(n.adr, REG_TYPE_H, n.typ >> 8);
    if (r != 0) return job.fail("*** ERROR: WRITE ERROR! ***\n");
    job.print("OK\n");
    return BK_RC_OK;
}

} // namespace selvane
