// Pressure nodes: the barometer and the pressure cell. Both fall back to raw
// counts, with a warning even in the logger, when their coefficients do not
// carry the expected marker.

#include "diag/term.h"
#include "engine/conversion/raw_decode.h"
#include "engine/conversion/type_conversions.h"

namespace selvane::conv {

namespace {

void warn_invalid_coefficients() {
    term_printf("*** WARNING: Invalid Koeffs ****\n");
}

constexpr uint16_t BARO_MARKER = 49391; // 0xC0EF
constexpr uint16_t CELL_MARKER = 0xB3A5;
// Cells of this kind send 24-bit words and carry an extra zero offset.
constexpr int CELL_KIND_24BIT = 18;
// The word a cell sends when it could not read its sensor.
constexpr uint32_t CELL_READ_ERROR = 0xFFFFFFFFu;
constexpr float CELL_ERROR_VALUE = -999.0f;

int32_t sign_extend_24(uint32_t w) {
    return static_cast<int32_t>(w << 8) >> 8;
}

} // namespace

void texts_0600(NodeRecord& n, bool csv) {
    set_forms(n, csv, {2, "mBar, oC", "%.3f, %.2f", ":mBar, oC", ",%.3f, %.2f"});
}

void values_0600(int32_t idx, bool terminal) {
    NodeRecord& n = bk_bustarn.knoten[idx];
    int32_t d1 = static_cast<int32_t>(get_u32_le(n.raw));
    int32_t d2 = static_cast<int32_t>(get_u32_le(n.raw + 4));
    if (get_u16_be(n.coeff + 14) == BARO_MARKER) {
        // The chip maker's first-order compensation, in single precision as
        // the chip's reference code does it.
        float c[7];
        for (int k = 1; k <= 6; ++k) c[k] = get_u16_be(n.coeff + 2 * (k - 1));
        float dt = static_cast<float>(d2) - c[5] * 256.0f;
        float off = static_cast<float>(c[2] * 131072.0f + dt * c[4] * 0.015625);
        float sens = static_cast<float>(c[1] * 65536.0f + dt * c[3] * 0.0078125);
        n.value[1] = static_cast<float>(dt * c[6] * 1.1920928955078125e-9 + 20.0);
        n.value[0] = static_cast<float>(
            (static_cast<float>(d1) * sens * 4.76837158203125e-7 - off) * 3.0517578125e-7);
    } else {
        warn_invalid_coefficients();
        n.value[0] = static_cast<float>(d1);
        n.value[1] = static_cast<float>(d2);
    }
    if (terminal) term_printf("No.%d: Raw:%d,%d\n", idx, d1, d2);
}

void texts_0700(NodeRecord& n, bool csv) {
    set_forms(n, csv, {2, "Bar, oC", "%.5f, %.2f", ":Bar, oC", ",%.5f, %.2f"});
}

void values_0700(int32_t idx, bool terminal) {
    NodeRecord& n = bk_bustarn.knoten[idx];
    uint32_t pw = get_u32_le(n.raw), tw = get_u32_le(n.raw + 4);
    float pmin = get_float_be(n.coeff), pmax = get_float_be(n.coeff + 4);
    int kind = get_u16_be(n.coeff + 8);
    uint16_t marker = get_u16_be(n.coeff + 14);
    // The counts as the line shows them: reduced to the cell's word width.
    int32_t p, t;

    if (kind == CELL_KIND_24BIT) {
        p = pw == CELL_READ_ERROR ? -1 : sign_extend_24(pw);
        n.value[0] = pw == CELL_READ_ERROR
                         ? CELL_ERROR_VALUE
                         : (pmax - pmin) * (static_cast<float>(p - 13107) * 9.536706784413207e-6f);
        t = tw == CELL_READ_ERROR ? -1 : sign_extend_24(tw);
        n.value[1] =
            tw == CELL_READ_ERROR ? CELL_ERROR_VALUE : static_cast<float>(t) * 0.000244140625f;
        float offset = get_float_be(n.coeff + 10);
        if (coeff_is_set(offset)) n.value[0] -= offset;
    } else if (marker == CELL_MARKER) {
        // 16-bit cells span Pmin to Pmax over 16384 to 49152 counts.
        p = pw == CELL_READ_ERROR ? -1 : static_cast<int32_t>(pw & 0xFFFF);
        float span = (pmax - pmin) * 3.0517578125e-5f;
        n.value[0] = pw == CELL_READ_ERROR
                         ? CELL_ERROR_VALUE
                         : static_cast<float>(p) * span + (pmin - span * 16384.0f);
        t = tw == CELL_READ_ERROR ? -1 : static_cast<int32_t>(tw & 0xFFFF);
        n.value[1] =
            tw == CELL_READ_ERROR ? CELL_ERROR_VALUE : static_cast<float>(t) * 0.003125f - 51.2f;
    } else {
        warn_invalid_coefficients();
        pmin = pmax = 0.0f;
        kind = 0;
        p = static_cast<int32_t>(pw);
        t = static_cast<int32_t>(tw);
        n.value[0] = static_cast<float>(p);
        n.value[1] = static_cast<float>(t);
    }
    if (terminal)
        term_printf("No.%d: Raw:%d,%d (Typ:%d, Pmin/Pmax:%.2f/%.2f bar)\n", idx, p, t, kind,
                    double{pmin}, double{pmax});
}

} // namespace selvane::conv
