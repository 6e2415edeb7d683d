#pragma once

// Turns the raw bytes of a node's measurement into a reading by its type
// code: the values in engineering units, the error marks, and the terminal
// lines. It keeps no state and touches no node record.

#include "engine/conversion/type_conversions.h"
#include "engine/reading.h"

#include <cstdint>

namespace selvane {

// The type's conversion; a code without one (the uninitialised type 0xFFFF,
// codes not in the catalogue) gives no values and no lines. A level node
// whose coefficients were not read completely ends the program.
Reading convert_measurement(const MeasurementInput& in);

// The forms the readings of a node take with these coefficients, without
// converting anything: what the CSV header names and the columns a node
// without a reading leaves empty.
const ReadingForms& reading_forms(int typ, const uint8_t* coeff);

} // namespace selvane
