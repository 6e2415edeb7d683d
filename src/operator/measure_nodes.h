#pragma once

#include "engine/job_runner.h"

namespace selvane {

// Completes the data of node index, or of all nodes when index is -1, then
// measures them, as one operation of the runner. The last job's result.
int MeasureNodes(JobRunner& runner, int index);

} // namespace selvane
