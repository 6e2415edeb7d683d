#pragma once

#include "engine/job_runner.h"

namespace selvane {

// Writes the selected node's confirmed address and type, then measures the
// node at its new address. The coefficients are read first when they were
// not completely read for the node's type, since the conversion needs them.
// The last job's result; on a failure the operator may retry.
int transfer_sys_params(JobRunner& runner);

} // namespace selvane
