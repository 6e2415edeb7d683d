#pragma once

// Count-to-temperature formulas that several node types share.

#include "engine/reading.h"

#include <cstdint>

namespace selvane::conv {

// Analog temperature count of the old temperature nodes to degC.
double temp_analog(unsigned x);
// Internal temperature count of the old temperature nodes to degC.
double temp_internal(unsigned x);
// PT100 ADC count to degC; -99.0, marked out of range in error, outside
// the PT100's count range.
float temp_pt100(int32_t n, ValueError& error);
// Digital temperature chip reading r to degC, with the chip's calibration
// words taken from coeff; -97.0, marked as the sensor's error, for a reading
// the chip flags as invalid, -99.0, marked not calibrated, when the
// calibration words are not there.
float temp_digital(uint32_t r, const uint8_t* coeff, ValueError& error);

} // namespace selvane::conv
