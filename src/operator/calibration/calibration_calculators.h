#pragma once

// The editor's "Calc" buttons: each turns the set point typed next to the
// last reading into a proposed offset and writes it into the editor's
// fields. They read the node as measured (the table's record, not the
// editor's copy) and store nothing; Transfer takes the proposal like a
// typed value.

#include "operator/calibration/coeff_editor.h"

namespace selvane {

// What a "Calc" button did. A set point that does not begin like a number
// ("x", the initial "PT Soll") leaves its calculator out; one that begins
// like a number must be wholly one. A calculator writes all its proposals
// into the fields, or none of them.
enum class CalcResult {
    Done,        // the proposals are in the fields
    NotMeasured, // "No Values, click measure first!" (reported); no field changed
    Refused,     // a set point is not a number (reported); no field changed
    OutOfRange, // a proposal is not finite or its field cannot hold it (reported); no field changed
};

// The old temperature nodes: the Veltor offset count and, for 0x0101, the
// INT offset count; a calculator left out shows its stored offset.
CalcResult calc_veltor(CoeffEditor& editor, const NodeRecord& measured);
// The PT100 layout's offset; left out, no field changes.
CalcResult calc_pt100(CoeffEditor& editor, const NodeRecord& measured);
// The pressure cell's zero point, or its offset for cells of kind 18; left
// out, no field changes.
CalcResult calc_cell(CoeffEditor& editor, const NodeRecord& measured);

// Runs the calculator of the node's type (Refused for a type without one).
CalcResult calc_for_type(CoeffEditor& editor, const NodeRecord& measured);

// The Veltor curve's count for a temperature, and the INT count.
double veltor_count(double celsius);
double int_count(double celsius);
// Rounds half away from zero, then drops the fraction.
long round_count(double value);

} // namespace selvane
