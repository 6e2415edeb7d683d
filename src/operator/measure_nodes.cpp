#include "operator/measure_nodes.h"

#include "engine/engine.h"
#include "operator/complete_node_data.h"

namespace selvane {

int MeasureNodes(JobRunner& runner, int index) {
    JobOperation measuring(runner, 2);
    int result = CompleteNodeData(runner, COMPLETE_TYPE | COMPLETE_COEFF | COMPLETE_USER, index);
    if (result != BK_RC_OK) return result;
    return runner.run_job(BK_CMD_MEASURE, index);
}

} // namespace selvane
