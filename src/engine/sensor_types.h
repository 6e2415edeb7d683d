#pragma once

// The sensor type catalogue: what each type code means to the engine.

namespace selvane {

struct SensorType {
    int code;        // type code in the node's type registers; -1 ends the table
    int meas_ms;     // time the node needs to measure after a trigger
    int read_kind;   // measurement read telegram: 0, 6 or 8
    int coeff_count; // coefficient bytes the node keeps
    const char* name;
    const char* descr; // Windows-1252
};

// Row 0 stands for every unknown type; the row after the last has code -1.
extern const SensorType sensor_types[];
constexpr int SENSOR_TYPE_ROWS = 15; // rows before the end row

// The row whose code matches, searching from row 1; 0 when none does.
int find_type_index(int code);

} // namespace selvane
