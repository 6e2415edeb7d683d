#pragma once

// The coefficient editor's fields and group boxes, and which of them each
// sensor type shows: the names the window gives its controls and the keys
// the command line gives the fields.

#include "engine/sensor_types.h"

#include <string>
#include <vector>

namespace selvane {

enum class CoeffField : int {
    VeltorOffset,
    VeltorIstCnt,
    VeltorIstoC,
    VeltorSoll,
    INTOffset,
    INTIstCnt,
    INTIstoC,
    INTSoll,
    SetNo,
    PX0,
    PX1,
    TX0,
    TX1,
    LDZero,
    LDEnd,
    LDTyp,
    LDOffset,
    LDist,
    LDsoll,
    SetNoPT,
    PTOff,
    PTMulti,
    PTIstoC,
    PTSoll,
};
constexpr int COEFF_FIELD_COUNT = static_cast<int>(CoeffField::PTSoll) + 1;

// The control's name in the window ("EditVeltorOffset").
const char* coeff_field_name(CoeffField field);

// The group boxes, as bits of a mask.
enum CoeffGroup : unsigned {
    GROUP_VELTOR = 1,     // GroupBoxVeltor
    GROUP_VELTOR_INT = 2, // GroupBoxVeltor_f2013, inside GroupBoxVeltor
    GROUP_LEVEL = 4,      // GroupBoxLevel1
    GROUP_PT100 = 8,      // GroupPT100
    GROUP_CELL = 16,      // GroupBoxLD
};

// The layout of a type, from its row in the sensor type catalogue.
CoeffLayout coeff_layout(int typ);
unsigned coeff_groups(CoeffLayout layout);
// Where the PT100 layout starts in the coefficient bytes: the Par.-ID byte.
int pt100_base(int typ);

// The values the coefficient bytes behind a field can hold, and the range
// as a message names it. Fields that are only shown, and set points, have none.
struct CoeffRange {
    double lo, hi;
    const char* text; // "Offset -32768..32767 (dec)"
};
const CoeffRange* coeff_field_range(CoeffField field);
// Whether value is finite and within the field's range (an integer field
// takes the value as it will be rounded).
bool coeff_value_fits(CoeffField field, double value);
// Reports a calculated value the field cannot hold ("Calculated offset =
// -inf out of Range:\n...") at level Error.
void report_calculated_out_of_range(CoeffField field, double value);

// A field as the command line names it.
struct CoeffKey {
    const char* key;
    CoeffField field;
    bool read_only;
};

// The keys of a layout, in the order the command line prints them.
const std::vector<CoeffKey>& coeff_keys(CoeffLayout layout);
// The key's field in the layout, or nullptr when the layout has no such key.
const CoeffKey* find_coeff_key(CoeffLayout layout, const std::string& key);
// The field's key ("pt-offset"), whichever layout shows it.
const char* coeff_field_key(CoeffField field);
// "pt-offset, pt-set, ..." for a usage message: the keys that can be set.
std::string coeff_key_list(CoeffLayout layout);

} // namespace selvane
