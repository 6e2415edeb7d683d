#include "bus/bus_bits.h"
#include "engine/jobs/job_support.h"
#include "engine/jobs/jobs.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"

namespace selvane {

int bk_read_type(JobContext& job) {
    NodeRecord& n = bk_selected();
    job.print("Read Type of Adr. %04X\n", n.adr);
    bus_reset();
    int low = read_reg(n.adr, REG_TYPE_L);
    int high = low >= 0 ? read_reg(n.adr, REG_TYPE_H) : -1;
    if (high < 0) {
        n.typ = -1;
        return job.fail("*** ERROR: READ ERROR! ***\n");
    }
    int code = low + 256 * high;
    n.typ_index = find_type_index(code);
    job.print("Found Type %d (.dec)\n", code);
    n.typ = code;
    return BK_RC_OK;
}

} // namespace selvane
