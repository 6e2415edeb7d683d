#pragma once

// The sensor type catalogue: one row per type code with everything that
// depends on the type, so a type is added in one place. The engine uses the
// catalogue columns and the conversion; the coefficient layout and the
// calculator tell the coefficient editor above the engine which fields it
// shows and which "Calc" proposes them.

namespace selvane {

struct TypeConversion;

// Where a type keeps its calibration coefficients, as the coefficient
// editor presents them.
enum class CoeffLayout {
    None,
    Veltor,    // offset count at bytes 0-1
    VeltorInt, // and the internal temperature's offset count at bytes 2-3
    Level,     // Par.-ID, pressure and temperature offset and multiplier
    Cell,      // zero and end point, sensor kind, offset
    PT100,     // Par.-ID, offset and multiplier, from coeff_base on
};

// The calibration calculator behind the editor's "Calc" button.
enum class Calculator {
    None,
    Veltor, // offset counts from a set point in degC
    PT100,  // offset from a set point
    Cell,   // zero point or offset from a set point in bar
};

struct SensorType {
    int code;        // type code in the node's type registers; -1 ends the table
    int meas_ms;     // time the node needs to measure after a trigger
    int read_kind;   // measurement read telegram: 0, 6 or 8
    int coeff_count; // coefficient bytes the node keeps
    const char* name;
    const char* descr; // Windows-1252
    // How the node's readings are converted; nullptr: the type has no values.
    const TypeConversion* conversion = nullptr;
    CoeffLayout coeff_layout = CoeffLayout::None;
    int coeff_base = 0; // the coefficient byte the layout starts at
    Calculator calculator = Calculator::None;
};

// Row 0 stands for every unknown type; the row after the last has code -1.
extern const SensorType sensor_types[];
constexpr int SENSOR_TYPE_ROWS = 15; // rows before the end row

// The row whose code matches, searching from row 1; 0 when none does.
int find_type_index(int code);
// The row of a type code: row 0 when the catalogue does not know it.
const SensorType& sensor_type(int code);

} // namespace selvane
