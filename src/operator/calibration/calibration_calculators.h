#pragma once

// The editor's "Calc" buttons: each turns the set point typed next to the
// last reading into a proposed offset and writes it into the editor's
// fields. They read the node as measured (the table's record, not the
// editor's copy) and store nothing; Transfer takes the proposal like a
// typed value.

#include "operator/calibration/coeff_editor.h"

namespace selvane {

// Each writes its proposals into the editor's fields, or none of them: a
// proposal that is not finite or that the field cannot hold is refused
// (reported), and the calculator returns false.

// The old temperature nodes: the Veltor offset count and, for 0x0101, the
// INT offset count. False also when the node was not measured (reported).
bool calc_veltor(CoeffEditor& editor, const NodeRecord& measured);
// The PT100 layout's offset.
bool calc_pt100(CoeffEditor& editor, const NodeRecord& measured);
// The pressure cell's zero point, or its offset for cells of kind 18.
bool calc_cell(CoeffEditor& editor, const NodeRecord& measured);

// Runs the calculator of the node's type; false when it refused.
bool calc_for_type(CoeffEditor& editor, const NodeRecord& measured);

// The Veltor curve's count for a temperature, and the INT count.
double veltor_count(double celsius);
double int_count(double celsius);
// Rounds half away from zero, then drops the fraction.
long round_count(double value);

} // namespace selvane
