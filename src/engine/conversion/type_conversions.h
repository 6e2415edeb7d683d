#pragma once

// The conversion of each sensor type: the forms its readings take and how
// its raw bytes become values. The sensor type catalogue points every type
// with values to its conversion.

#include "engine/reading.h"

#include <cstdint>
#include <string>

namespace selvane {

// What a conversion works from: the node's type code, its address and table
// index (for the terminal line), the data bytes of its measurement read, and
// its coefficient bytes with the count of the last complete read.
struct MeasurementInput {
    int typ;
    int adr;
    int idx;
    const uint8_t* raw;   // 8 bytes
    const uint8_t* coeff; // 64 bytes
    int coeff_rd_flag;
};

struct TypeConversion {
    // The forms of the type's readings, which may follow its coefficients.
    const ReadingForms& (*forms)(const uint8_t* coeff);
    // Decodes the raw bytes into the reading's values and error marks, and
    // writes its terminal lines; the forms and n_values are set already.
    void (*values)(const MeasurementInput& in, Reading& out);
};

namespace conv {

// printf into a reading's lines.
void add_line(Reading& r, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The reading's values as its terminal format prints them.
std::string formatted_values(const Reading& r);

} // namespace conv

// Temperature types: old analog, digital, PT100.
extern const TypeConversion CONVERT_0100, CONVERT_0101, CONVERT_0900, CONVERT_0A00, CONVERT_0B00;
// Bridge sensors: liquid level and load cell.
extern const TypeConversion CONVERT_0200, CONVERT_2710;
// Pressure types: barometer and pressure cell.
extern const TypeConversion CONVERT_0600, CONVERT_0700;
// Counters, humidity and wind.
extern const TypeConversion CONVERT_0300, CONVERT_0400, CONVERT_0500, CONVERT_0800;

} // namespace selvane
