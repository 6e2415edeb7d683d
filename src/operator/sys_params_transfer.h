#pragma once

#include "engine/job_runner.h"

#include <functional>

namespace selvane {

// Writes the selected node's confirmed address and type, then measures the
// node at its new address. The coefficients are read first when they were
// not completely read for the node's type, since the conversion needs them.
// written runs once the node has confirmed its new address and type (the
// serial-number file logs the change there), before anything else is read.
// The last job's result; on a failure the operator may retry.
int transfer_sys_params(JobRunner& runner, const std::function<void()>& written = {});

} // namespace selvane
