#pragma once

// Turns a node's last raw reading into engineering values by its type code,
// and sets the unit text and value format the node list, the terminal and
// the CSV log show them with.

#include <cstdint>

namespace selvane {

// Mode bits: CSV forms of the texts instead of the terminal forms; texts only,
// leaving the values as the last conversion left them.
constexpr int CONV_CSV = 1;
constexpr int CONV_TEXTS_ONLY = 2;

constexpr int CONV_TERMINAL = 0;                           // measurement cycle: one terminal line
constexpr int CONV_CSV_HEADER = CONV_CSV;                  // logger header: values again, no line
constexpr int CONV_CSV_TEXTS = CONV_CSV | CONV_TEXTS_ONLY; // logger data line: texts only

// Converts the node at idx of the node table.
void convert_measurement(int32_t idx, int mode);

} // namespace selvane
