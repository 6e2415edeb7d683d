// Temperature nodes: the old analog ones, the digital one and the PT100 ones.

#include "diag/term.h"
#include "engine/conversion/raw_decode.h"
#include "engine/conversion/temperature_formulas.h"
#include "engine/conversion/type_conversions.h"

namespace selvane::conv {

namespace {

// The node's internal temperature in its word w: 1/32 degC steps above bit 10.
float internal_temp(int32_t w) {
    return static_cast<float>(w >> 10) * 0.03125f;
}

// X0 and X1 of the PT100 nodes, applied to x whatever they hold.
float offset_and_scale(float x, const uint8_t* coeff) {
    return (x - get_float_be(coeff + 1)) * get_float_be(coeff + 5);
}

// The line of both PT100 types. The internal word is shown unsigned with the
// width of a long on the platform the format comes from (32 bits).
void print_pt100_line(int32_t idx, int32_t n, int32_t w) {
    term_printf("No.%d: Raw:%d,%lu Cnt, Cnt\n", idx, n,
                static_cast<unsigned long>(static_cast<uint32_t>(w)));
}

} // namespace

void texts_0100(NodeRecord& n, bool csv) {
    set_forms(n, csv, {1, "oC", "%.04f", ":oC", ",%.04f"});
}

void values_0100(int32_t idx, bool terminal) {
    NodeRecord& n = bk_bustarn.knoten[idx];
    unsigned x = get_u16_le(n.raw);
    n.value[0] = static_cast<float>(temp_analog(x));
    if (terminal)
        term_printf("No.%d: Raw:%d -> %.04f %s\n", idx, x, double{n.value[0]}, n.unit_text);
}

void texts_0101(NodeRecord& n, bool csv) {
    set_forms(n, csv, {2, "oC,oC_HK", ",%.04f,%.04f", ":oC,oC_HK", ",%.04f,%.04f"});
}

void values_0101(int32_t idx, bool terminal) {
    NodeRecord& n = bk_bustarn.knoten[idx];
    unsigned x = get_u16_le(n.raw);
    int y = get_u16_le(n.raw + 2);
    n.value[0] = static_cast<float>(temp_analog(x));
    if (y == 0xFFFF) {
        // The node could not read its internal sensor.
        y = -1;
        n.value[1] = -99.0f;
    } else {
        n.value[1] = static_cast<float>(temp_internal(static_cast<unsigned>(y)));
    }
    if (terminal)
        term_printf("No.%d: Raw:%d -> %.04f (T_int RAW: %d -> %.04f \260C)  %s\n", idx, x,
                    double{n.value[0]}, y, double{n.value[1]}, n.unit_text);
}

void texts_0900(NodeRecord& n, bool csv) {
    const bool eight = n.coeff[12] == 1;
    set_forms(n, csv, {1, "oC", eight ? "%.08f" : "%.04f", ":oC", eight ? ",%.08f" : ",%.04f"});
}

void values_0900(int32_t idx, bool terminal) {
    NodeRecord& n = bk_bustarn.knoten[idx];
    uint32_t r = get_u32_le(n.raw);
    float t = temp_digital(r, n.coeff);
    // The operator's correction applies to the error values too, so they
    // are only recognisable when no correction is stored.
    float x0 = get_float_be(n.coeff + 13), x1 = get_float_be(n.coeff + 17);
    if (coeff_is_set(x0)) t -= x0;
    if (coeff_is_set(x1)) t *= x1;
    n.value[0] = t;
    if (terminal)
        term_printf("No.%d: Raw:0x%x -> %.08f %s\n", idx, r, double{n.value[0]}, n.unit_text);
}

void texts_0A00(NodeRecord& n, bool csv) {
    switch (n.coeff[0]) {
    case 1:
        set_forms(n, csv, {2, "oC, oC_HK", "%.08f, %.08f", ":oC, oC_HK", ",%.08f, %.08f"});
        break;
    case 2:
        set_forms(n, csv,
                  {2, "mV(A0/GND), oC_HK", "%.04f, %.04f", ":mV(A0/GND), oC_HK", ",%.04f, %.04f"});
        break;
    case 4:
        set_forms(n, csv,
                  {2, "mA(A2/GND), oC_HK", "%.04f, %.04f", ":mA(A2/GND), oC_HK", ",%.04f, %.04f"});
        break;
    default:
        set_forms(
            n, csv,
            {2, "nn (not init), oC_HK", "%.04f, %.04f", ":nn (not init), oC_HK", ",%.04f, %.04f"});
        break;
    }
}

void values_0A00(int32_t idx, bool terminal) {
    NodeRecord& n = bk_bustarn.knoten[idx];
    int32_t cnt = static_cast<int32_t>(get_u32_le(n.raw));
    int32_t w = static_cast<int32_t>(get_u32_le(n.raw + 4));
    // Only the PT100 input needs linearising; voltage and current counts are
    // scaled by X0 and X1 alone.
    float x = n.coeff[0] == 1 ? temp_pt100(cnt) : static_cast<float>(cnt);
    n.value[0] = offset_and_scale(x, n.coeff);
    n.value[1] = internal_temp(w);
    if (terminal) print_pt100_line(idx, cnt, w);
}

void texts_0B00(NodeRecord& n, bool csv) {
    const bool four = n.coeff[0] == 8;
    set_forms(n, csv,
              {2, "oC, oC_HK", four ? "%.04f, %.02f" : "%.08f, %.02f", ":oC, oC_HK",
               four ? ",%.04f, %.02f" : ",%.08f, %.02f"});
}

void values_0B00(int32_t idx, bool terminal) {
    NodeRecord& n = bk_bustarn.knoten[idx];
    int32_t cnt = static_cast<int32_t>(get_u32_le(n.raw));
    int32_t w = static_cast<int32_t>(get_u32_le(n.raw + 4));
    n.value[0] = offset_and_scale(temp_pt100(cnt), n.coeff);
    n.value[1] = internal_temp(w);
    if (terminal) print_pt100_line(idx, cnt, w);
}

} // namespace selvane::conv
