#include "operator/calibration/coeff_field_labels.h"

namespace selvane {

const char* coeff_field_label(CoeffField field) {
    static const char* const labels[COEFF_FIELD_COUNT] = {
        "PtOffset",
        "Curr. Cnt.",
        "Curr. °C",
        "PT SetPoint °C",
        "IntOffset",
        "INT Curr. Cnt.",
        "INT Curr. °C",
        "INT SetPoint °C",
        "Par.-ID",
        "Pressure Offset (X0)",
        "Pressure Multi (X1)",
        "Temperature Offset (X0)",
        "Temperature Multi (X1)",
        "Zeropoint /LO",
        "Endpoint /HI",
        "Typ",
        "Offset (X0)",
        "Curr. (bar)",
        "SetPoint (bar)",
        "Par.-ID",
        "Offset (X0)",
        "Multi (X1)",
        "Curr. °C",
        "SetPoint °C",
    };
    return labels[static_cast<int>(field)];
}

} // namespace selvane
