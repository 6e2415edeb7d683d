#include "operator/calibration/coeff_fields.h"

#include "diag/report.h"

#include <cfloat>
#include <cmath>

namespace selvane {

const char* coeff_field_name(CoeffField field) {
    static const char* const names[COEFF_FIELD_COUNT] = {
        "EditVeltorOffset", "EditVeltorIstCnt", "EditVeltorIstoC", "EditVeltorSoll",
        "EditINTOffset",    "EditINTIstCnt",    "EditINTIstoC",    "EditINTSoll",
        "EditSetNo",        "EditPX0",          "EditPX1",         "EditTX0",
        "EditTX1",          "EditLDZero",       "EditLDEnd",       "EditLDTyp",
        "EditLDOffset",     "EditLDist",        "EditLDsoll",      "EditSetNoPT",
        "EditPTOff",        "EditPTMulti",      "EditPTIstoC",     "EditPTSoll",
    };
    return names[static_cast<int>(field)];
}

CoeffLayout coeff_layout(int typ) {
    return sensor_type(typ).coeff_layout;
}

unsigned coeff_groups(CoeffLayout layout) {
    switch (layout) {
    case CoeffLayout::Veltor: return GROUP_VELTOR;
    case CoeffLayout::VeltorInt: return GROUP_VELTOR | GROUP_VELTOR_INT;
    case CoeffLayout::Level: return GROUP_LEVEL;
    case CoeffLayout::Cell: return GROUP_CELL;
    case CoeffLayout::PT100: return GROUP_PT100;
    case CoeffLayout::None: break;
    }
    return 0;
}

const CoeffRange* coeff_field_range(CoeffField field) {
    static const CoeffRange offset{-32768, 32767, "Offset -32768..32767 (dec)"};
    static const CoeffRange par_id{0, 255, "Par.-ID 0..255 (dec)"};
    static const CoeffRange kind{0, 65535, "kind 0..65535 (dec)"};
    static const CoeffRange real{-FLT_MAX, FLT_MAX, "single precision -3.40282e+38..3.40282e+38"};
    using F = CoeffField;
    switch (field) {
    case F::VeltorOffset:
    case F::INTOffset: return &offset;
    case F::SetNo:
    case F::SetNoPT: return &par_id;
    case F::LDTyp: return &kind;
    case F::PX0:
    case F::PX1:
    case F::TX0:
    case F::TX1:
    case F::LDZero:
    case F::LDEnd:
    case F::LDOffset:
    case F::PTOff:
    case F::PTMulti: return &real;
    default: return nullptr;
    }
}

bool coeff_value_fits(CoeffField field, double value) {
    const CoeffRange* range = coeff_field_range(field);
    if (!range || !std::isfinite(value)) return false;
    if (range->hi < FLT_MAX) value = std::round(value); // half away from zero, as counts round
    return value >= range->lo && value <= range->hi;
}

void report_calculated_out_of_range(CoeffField field, double value) {
    const CoeffRange* range = coeff_field_range(field);
    if (std::isnan(value)) value = std::fabs(value); // "nan", never "-nan"
    err_report(ERR_ERROR, "Calculated %s = %g out of Range:\n%s", coeff_field_key(field), value,
               range ? range->text : "");
}

int pt100_base(int typ) {
    return sensor_type(typ).coeff_base;
}

const std::vector<CoeffKey>& coeff_keys(CoeffLayout layout) {
    using F = CoeffField;
    static const std::vector<CoeffKey> none;
    static const std::vector<CoeffKey> veltor = {
        {"pt-offset", F::VeltorOffset, false},
        {"pt-count", F::VeltorIstCnt, true},
        {"pt-temp", F::VeltorIstoC, true},
        {"pt-set", F::VeltorSoll, false},
    };
    static const std::vector<CoeffKey> veltor_int = {
        {"pt-offset", F::VeltorOffset, false}, {"int-offset", F::INTOffset, false},
        {"pt-count", F::VeltorIstCnt, true},   {"pt-temp", F::VeltorIstoC, true},
        {"int-count", F::INTIstCnt, true},     {"int-temp", F::INTIstoC, true},
        {"pt-set", F::VeltorSoll, false},      {"int-set", F::INTSoll, false},
    };
    static const std::vector<CoeffKey> level = {
        {"par-id", F::SetNo, false}, {"px0", F::PX0, false}, {"px1", F::PX1, false},
        {"tx0", F::TX0, false},      {"tx1", F::TX1, false},
    };
    static const std::vector<CoeffKey> cell = {
        {"zero", F::LDZero, false},     {"end", F::LDEnd, false},    {"kind", F::LDTyp, false},
        {"offset", F::LDOffset, false}, {"current", F::LDist, true}, {"set", F::LDsoll, false},
    };
    static const std::vector<CoeffKey> pt100 = {
        {"par-id", F::SetNoPT, false}, {"offset", F::PTOff, false}, {"multi", F::PTMulti, false},
        {"current", F::PTIstoC, true}, {"set", F::PTSoll, false},
    };
    switch (layout) {
    case CoeffLayout::Veltor: return veltor;
    case CoeffLayout::VeltorInt: return veltor_int;
    case CoeffLayout::Level: return level;
    case CoeffLayout::Cell: return cell;
    case CoeffLayout::PT100: return pt100;
    case CoeffLayout::None: break;
    }
    return none;
}

const CoeffKey* find_coeff_key(CoeffLayout layout, const std::string& key) {
    for (const CoeffKey& k : coeff_keys(layout))
        if (key == k.key) return &k;
    return nullptr;
}

const char* coeff_field_key(CoeffField field) {
    for (CoeffLayout layout :
         {CoeffLayout::VeltorInt, CoeffLayout::Level, CoeffLayout::Cell, CoeffLayout::PT100})
        for (const CoeffKey& k : coeff_keys(layout))
            if (k.field == field) return k.key;
    return coeff_field_name(field);
}

std::string coeff_key_list(CoeffLayout layout) {
    std::string list;
    for (const CoeffKey& k : coeff_keys(layout))
        if (!k.read_only) list += (list.empty() ? "" : ", ") + std::string(k.key);
    return list.empty() ? "none" : list;
}

} // namespace selvane
