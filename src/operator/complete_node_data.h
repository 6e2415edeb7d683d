#pragma once

#include "engine/job_runner.h"

namespace selvane {

// What CompleteNodeData reads when it is missing.
constexpr int COMPLETE_TYPE = 1;
constexpr int COMPLETE_COEFF = 2;
constexpr int COMPLETE_USER = 4;

// Reads, for node index or for all nodes when index is negative, whatever of
// type, coefficients and user data (the bits of what) is still missing, and
// stops at the first job that fails, as one operation of the runner. A type
// without coefficients has none to read. Returns 2 when everything needed
// was read, else the failing job's result.
int CompleteNodeData(JobRunner& runner, int what, int index);

} // namespace selvane
