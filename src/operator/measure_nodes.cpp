#include "operator/measure_nodes.h"

#include "engine/engine.h"
#include "engine/node_table.h"
#include "operator/complete_node_data.h"

namespace selvane {

int MeasureNodes(JobRunner& runner, int index) {
    int result = CompleteNodeData(runner, COMPLETE_TYPE | COMPLETE_COEFF | COMPLETE_USER, index);
    if (result != BK_RC_OK) return result;
    const int selected = bk_bustarn.sel_index;
    bk_bustarn.sel_index = index;
    result = runner.run_job(BK_CMD_MEASURE);
    bk_bustarn.sel_index = selected;
    return result;
}

} // namespace selvane
