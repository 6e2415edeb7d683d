#pragma once

// A reading: the values one measurement of a node gave, converted by the
// node's type, with what each value measures, which values the sensor could
// not measure, and the terminal lines the conversion wrote about it.

#include <cstdint>
#include <string>

namespace selvane {

constexpr int BK_MAX_VALUES = 4;

// What a value measures. Raw counts, counters and uncalibrated values are counts.
enum class Quantity : uint8_t {
    Count,
    Temperature,
    Humidity,
    Pressure,
    Weight,
    WindSpeed,
    WindDirection,
    Voltage,
    Current,
};

// The name scripts read: "temperature", "wind_speed", "count".
const char* quantity_name(Quantity quantity);
// The name people read: "Temperature", "Wind speed", "Count".
const char* quantity_title(Quantity quantity);

// One value of a reading: its column name as the CSV header has it ("rH"),
// its quantity and its unit symbol in UTF-8 ("%"; empty for counts).
struct ValueUnit {
    const char* name;
    Quantity quantity;
    const char* symbol;
};

// How a type's reading is shown: the number of values, the unit text and
// value format of the terminal and the node list, the CSV forms (the unit
// text with a leading ':', the format with a leading ','), and each value's
// unit. Texts in Windows-1252.
struct ReadingForms {
    int n_values;
    const char* unit_text;
    const char* value_fmt;
    const char* csv_unit;
    const char* csv_fmt;
    ValueUnit units[BK_MAX_VALUES];
};

// The forms of a node without values (the uninitialised type and types not
// in the catalogue).
extern const ReadingForms NO_VALUE_FORMS;

// Why a value is not a measurement. The conversion still gives the value
// the terminal and the CSV log have always shown for it (-999, -99, -97, or
// 0.0 with an "Error" line); everything else shows it as an error.
enum class ValueError : uint8_t {
    None,
    Sensor,        // the sensor reported that it could not measure
    OutOfRange,    // the count lies outside what the sensor can give
    NotCalibrated, // the calibration words the formula needs are missing
};

// "sensor", "out of range", "not calibrated".
const char* value_error_name(ValueError error);

struct Reading {
    const ReadingForms* forms = nullptr; // nullptr: no reading yet
    int32_t n_values = 0;                // valid entries in value, 0 to 4
    float value[BK_MAX_VALUES] = {};
    ValueError error[BK_MAX_VALUES] = {};
    std::string lines; // the terminal lines, each ending in '\n'

    const char* unit_text() const { return forms ? forms->unit_text : ""; }
    const char* value_fmt() const { return forms ? forms->value_fmt : ""; }
    bool has_error() const;
};

} // namespace selvane
