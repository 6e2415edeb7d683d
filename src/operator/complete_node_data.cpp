#include "operator/complete_node_data.h"

#include "engine/engine.h"
#include "engine/node_table.h"

namespace selvane {

namespace {

int complete_node(JobRunner& runner, int what, const NodeRecord& n) {
    int result = BK_RC_OK;
    if ((what & COMPLETE_TYPE) && n.typ == -1) result = runner.run_job(BK_CMD_READ_TYPE);
    if (result != BK_RC_OK) return result;
    if ((what & COMPLETE_COEFF) && n.coeff_rd_flag <= 0) result = runner.run_job(BK_CMD_READ_COEFF);
    if (result != BK_RC_OK) return result;
    if ((what & COMPLETE_USER) && n.user_rd_flag == 0) result = runner.run_job(BK_CMD_READ_USER);
    return result;
}

} // namespace

int CompleteNodeData(JobRunner& runner, int what, int index) {
    BusTarn& t = bk_bustarn;
    const int selected = t.sel_index;
    int result = BK_RC_OK;
    const int first = index < 0 ? 0 : index;
    const int end = index < 0 ? t.anz_knoten : index + 1;
    for (int i = first; i < end && result == BK_RC_OK; ++i) {
        t.sel_index = i;
        result = complete_node(runner, what, t.knoten[i]);
    }
    t.sel_index = selected;
    runner.data_completed();
    return result;
}

} // namespace selvane
