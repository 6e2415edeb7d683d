#include "operator/calibration/coeff_fields.h"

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

std::string coeff_key_list(CoeffLayout layout) {
    std::string list;
    for (const CoeffKey& k : coeff_keys(layout))
        list += (list.empty() ? "" : ", ") + std::string(k.key);
    return list.empty() ? "none" : list;
}

} // namespace selvane
