#pragma once

// How a refusal names a coefficient editor field: the caption the operator
// reads next to it, with its row where captions repeat.

#include "operator/calibration/coeff_fields.h"

namespace selvane {

const char* coeff_field_label(CoeffField field);

} // namespace selvane
