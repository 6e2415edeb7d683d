#include "operator/complete_node_data.h"

#include "engine/engine.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"

namespace selvane {

namespace {

// A type without coefficients has nothing to read: its read would only send
// the idle sequence and print its line, before every measurement.
bool needs_coefficients(const NodeRecord& n) {
    if (n.coeff_rd_flag > 0) return false;
    return n.typ == -1 || sensor_types[n.typ_index].coeff_count > 0;
}

int missing_jobs(int what, const NodeRecord& n) {
    return ((what & COMPLETE_TYPE) && n.typ == -1) +
           ((what & COMPLETE_COEFF) && needs_coefficients(n)) +
           ((what & COMPLETE_USER) && n.user_rd_flag == 0);
}

int complete_node(JobRunner& runner, int what, int i) {
    const NodeRecord& n = bk_bustarn.knoten[i];
    JobOperation node(runner, missing_jobs(what, n));
    int result = BK_RC_OK;
    if ((what & COMPLETE_TYPE) && n.typ == -1) result = runner.run_job(BK_CMD_READ_TYPE, i);
    if (result != BK_RC_OK) return result;
    if ((what & COMPLETE_COEFF) && needs_coefficients(n))
        result = runner.run_job(BK_CMD_READ_COEFF, i);
    if (result != BK_RC_OK) return result;
    if ((what & COMPLETE_USER) && n.user_rd_flag == 0) result = runner.run_job(BK_CMD_READ_USER, i);
    return result;
}

} // namespace

int CompleteNodeData(JobRunner& runner, int what, int index) {
    const int first = index < 0 ? 0 : index;
    const int end = index < 0 ? bk_bustarn.anz_knoten : index + 1;
    int result = BK_RC_OK;
    {
        JobOperation all(runner, end - first);
        for (int i = first; i < end && result == BK_RC_OK; ++i)
            result = complete_node(runner, what, i);
    }
    runner.data_completed();
    return result;
}

} // namespace selvane
