// Bridge sensor nodes: the liquid level node and the load cell node. Both
// send a temperature count and two 24-bit bridge counts.

#include "diag/report.h"
#include "diag/term.h"
#include "engine/conversion/raw_decode.h"
#include "engine/conversion/type_conversions.h"

namespace selvane::conv {

namespace {

constexpr uint8_t PAR_ID_NOT_SET = 0xFF;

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
void note_illegal_coefficients(const NodeRecord& n, int32_t idx, bool terminal) {
    if (terminal && n.coeff[0] != PAR_ID_NOT_SET)
        term_printf("[%04X] No.%d - Illegal Coefficients, using default!\n", n.adr, idx);
}

void store_counts(NodeRecord& n, const BridgeRaw& b) {
    n.value[0] = static_cast<float>(b.t);
    n.value[1] = static_cast<float>(b.p);
    n.value[2] = static_cast<float>(b.i);
}

void print_counts_line(const NodeRecord& n, int32_t idx, const BridgeRaw& b) {
    term_printf("[%04X] No.%d: Raw_T:%d Raw_P/_I:%d,%d\n", n.adr, idx, b.t, b.p, b.i);
}

} // namespace

void texts_0200(NodeRecord& n, bool csv) {
    if (n.coeff[0] == 1)
        set_forms(n, csv, {2, "oC, Bar", "%.04f, %f", ":oC,Bar", ",%.04f,%f"});
    else
        set_forms(n, csv,
                  {3, "(T, P_p, P_i)", "%.0f, %.0f, %.0f", ":T,P_p,P_i", ",%.0f,%.0f,%.0f"});
}

void values_0200(int32_t idx, bool terminal) {
    // Without all 17 coefficient bytes the Par.-ID and the factors may be
    // stale or missing; the operator interface reads them before measuring.
    ERR_ASSERT_AS(bk_bustarn.knoten[idx].coeff_rd_flag == 17,
                  "bk_bustarn.knoten[idx].coeff_rd_flag==17");
    NodeRecord& n = bk_bustarn.knoten[idx];
    BridgeRaw b = decode_bridge(n.raw);
    if (n.coeff[0] != 1) {
        note_illegal_coefficients(n, idx, terminal);
        store_counts(n, b);
        if (terminal) print_counts_line(n, idx, b);
        return;
    }
    float px0 = get_float_be(n.coeff + 1), px1 = get_float_be(n.coeff + 5);
    float tx0 = get_float_be(n.coeff + 9), tx1 = get_float_be(n.coeff + 13);
    n.value[0] = static_cast<float>(b.t) * tx1 - tx0;
    // A reference count of 0 gives inf or nan, which the value formats print
    // as such; there is no better number to show for it.
    float ratio = static_cast<float>(b.p) / static_cast<float>(b.i);
    n.value[1] = ratio * px1 - px0;
    if (!terminal) return;
    term_printf("[%04X] No.%d: Raw_T:%d Raw_P/_I:%d,%d -> ", n.adr, idx, b.t, b.p, b.i);
    print_values(n);
    term_printf(" %s\n", n.unit_text);
}

void texts_2710(NodeRecord& n, bool csv) {
    if (n.coeff[0] == 1)
        set_forms(n, csv, {2, "oC, kg", "%.04f, %f", ":oC,kg", ",%.04f,%f"});
    else
        set_forms(n, csv,
                  {3, "(T, P_x, P_ref)", "%.0f, %.0f, %.0f", ":T,P_x,P_ref", ",%.0f,%.0f,%.0f"});
}

void values_2710(int32_t idx, bool terminal) {
    NodeRecord& n = bk_bustarn.knoten[idx];
    BridgeRaw b = decode_bridge(n.raw);
    // The load cell has no scaling yet: even a node labelled for kg
    // shows its counts, and the operator is told so.
    note_illegal_coefficients(n, idx, terminal);
    store_counts(n, b);
    if (terminal) print_counts_line(n, idx, b);
}

} // namespace selvane::conv
