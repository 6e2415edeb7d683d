// Bridge sensor nodes: the liquid level node and the load cell node. Both
// send a temperature count and two 24-bit bridge counts.

#include "diag/report.h"
#include "engine/conversion/raw_decode.h"
#include "engine/conversion/type_conversions.h"

namespace selvane {

namespace {

using conv::add_line;
using Q = Quantity;

constexpr uint8_t PAR_ID_NOT_SET = 0xFF;
constexpr ValueUnit COUNT_T = {"T", Q::Count, ""};

struct BridgeRaw {
    int t;
    int32_t p;
    int32_t i;
};

BridgeRaw decode_bridge(const uint8_t* raw) {
    return {get_u16_le(raw), get_s24_le(raw + 2), get_s24_le(raw + 5)};
}

// A node that still has erased coefficients is simply not calibrated yet;
// anything else that is not understood deserves a note.
void note_illegal_coefficients(const MeasurementInput& in, Reading& r) {
    if (in.coeff[0] != PAR_ID_NOT_SET)
        add_line(r, "[%04X] No.%d - Illegal Coefficients, using default!\n", in.adr, in.idx);
}

void store_counts(Reading& r, const BridgeRaw& b) {
    r.value[0] = static_cast<float>(b.t);
    r.value[1] = static_cast<float>(b.p);
    r.value[2] = static_cast<float>(b.i);
}

void counts_line(const MeasurementInput& in, Reading& r, const BridgeRaw& b) {
    add_line(r, "[%04X] No.%d: Raw_T:%d Raw_P/_I:%d,%d\n", in.adr, in.idx, b.t, b.p, b.i);
}

const ReadingForms& forms_0200(const uint8_t* coeff) {
    static const ReadingForms calibrated = {
        2,         "oC, Bar",   "%.04f, %f",
        ":oC,Bar", ",%.04f,%f", {{"oC", Q::Temperature, "\u00b0C"}, {"Bar", Q::Pressure, "bar"}}};
    static const ReadingForms counts = {3,
                                        "(T, P_p, P_i)",
                                        "%.0f, %.0f, %.0f",
                                        ":T,P_p,P_i",
                                        ",%.0f,%.0f,%.0f",
                                        {COUNT_T, {"P_p", Q::Count, ""}, {"P_i", Q::Count, ""}}};
    return coeff[0] == 1 ? calibrated : counts;
}

void values_0200(const MeasurementInput& in, Reading& r) {
    // Without all 17 coefficient bytes the Par.-ID and the factors may be
    // stale or missing; the operator interface reads them before measuring.
    ERR_ASSERT_AS(in.coeff_rd_flag == 17, "bk_bustarn.knoten[idx].coeff_rd_flag==17");
    BridgeRaw b = decode_bridge(in.raw);
    if (in.coeff[0] != 1) {
        note_illegal_coefficients(in, r);
        store_counts(r, b);
        counts_line(in, r, b);
        return;
    }
    float px0 = get_float_be(in.coeff + 1), px1 = get_float_be(in.coeff + 5);
    float tx0 = get_float_be(in.coeff + 9), tx1 = get_float_be(in.coeff + 13);
    r.value[0] = static_cast<float>(b.t) * tx1 - tx0;
    // A reference count of 0 gives inf or nan, which the value formats print
    // as such; there is no better number to show for it.
    float ratio = static_cast<float>(b.p) / static_cast<float>(b.i);
    r.value[1] = ratio * px1 - px0;
    add_line(r, "[%04X] No.%d: Raw_T:%d Raw_P/_I:%d,%d -> %s %s\n", in.adr, in.idx, b.t, b.p, b.i,
             conv::formatted_values(r).c_str(), r.unit_text());
}

// The load cell has no scaling yet: even a node labelled for kg gives its
// counts, so its values are counts whatever the labels say.
const ReadingForms& forms_2710(const uint8_t* coeff) {
    static const ReadingForms labelled = {
        2,        "oC, kg",    "%.04f, %f",
        ":oC,kg", ",%.04f,%f", {{"oC", Q::Count, ""}, {"kg", Q::Count, ""}}};
    static const ReadingForms counts = {3,
                                        "(T, P_x, P_ref)",
                                        "%.0f, %.0f, %.0f",
                                        ":T,P_x,P_ref",
                                        ",%.0f,%.0f,%.0f",
                                        {COUNT_T, {"P_x", Q::Count, ""}, {"P_ref", Q::Count, ""}}};
    return coeff[0] == 1 ? labelled : counts;
}

void values_2710(const MeasurementInput& in, Reading& r) {
    BridgeRaw b = decode_bridge(in.raw);
    note_illegal_coefficients(in, r);
    store_counts(r, b);
    counts_line(in, r, b);
}

} // namespace

const TypeConversion CONVERT_0200 = {forms_0200, values_0200};
const TypeConversion CONVERT_2710 = {forms_2710, values_2710};

} // namespace selvane
