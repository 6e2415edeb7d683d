#include "operator/sys_params_transfer.h"

#include "engine/engine.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"

namespace selvane {

namespace {

// A node whose type was only just read, or just changed to one that keeps
// another number of coefficient bytes, would reach the conversion without
// them, and a level node would stop the program there.
bool coefficients_complete(const NodeRecord& n) {
    return n.coeff_rd_flag == sensor_types[find_type_index(n.typ)].coeff_count;
}

} // namespace

int transfer_sys_params(JobRunner& runner, const std::function<void()>& written) {
    const int node = bk_bustarn.sel_index;
    NodeRecord& n = bk_selected();
    const bool read_coeff = !coefficients_complete(n);
    JobOperation transfer(runner, read_coeff ? 3 : 2);
    int result = runner.run_job(BK_CMD_WRITE_SYS, node);
    if (result != BK_RC_OK) return result;
    if (written) written();
    // The measurement reads with the telegram of the node's new type.
    n.typ_index = find_type_index(n.typ);
    if (read_coeff) result = runner.run_job(BK_CMD_READ_COEFF, node);
    if (result == BK_RC_OK) result = runner.run_job(BK_CMD_MEASURE, node);
    return result;
}

} // namespace selvane
