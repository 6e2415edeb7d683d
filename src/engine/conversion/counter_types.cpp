// Counter, humidity and wind nodes: their words need no coefficients.

#include "diag/term.h"
#include "engine/conversion/raw_decode.h"
#include "engine/conversion/type_conversions.h"

namespace selvane::conv {

namespace {

// The humidity chip reports a failed measurement with words from 0xFFFC up.
constexpr unsigned SHT_ERROR_WORD = 0xFFFC;

} // namespace

void texts_0300(NodeRecord& n, bool csv) {
    set_forms(n, csv, {1, "Cnt", "%.0f", ":Cnt", ",%.0f"});
}

void values_0300(int32_t idx, bool terminal) {
    NodeRecord& n = bk_bustarn.knoten[idx];
    n.value[0] = get_u16_le(n.raw);
    if (terminal) term_printf("No.%d: -> %.0f %s\n", idx, double{n.value[0]}, n.unit_text);
}

void texts_0400(NodeRecord& n, bool csv) {
    set_forms(n, csv, {2, "oC,rH", "%.04f,%.02f", ":oC,rH", ",%.04f,%.02f"});
}

void values_0400(int32_t idx, bool terminal) {
    NodeRecord& n = bk_bustarn.knoten[idx];
    unsigned a = get_u16_le(n.raw), h = get_u16_le(n.raw + 2);
    // The chip maker's formulas for 14-bit temperature and 12-bit humidity;
    // the low bits of each word are status bits.
    n.value[0] = a < SHT_ERROR_WORD
                     ? static_cast<float>(static_cast<float>(a >> 2) * 0.0107251 - 46.85)
                     : 0.0f;
    n.value[1] = h < SHT_ERROR_WORD
                     ? static_cast<float>(static_cast<float>(h >> 4) * 0.0305176 - 6.0)
                     : 0.0f;
    if (!terminal) return;
    term_printf("No.%d: Raw:%d,%d -> %.04f,%.02f %s\n", idx, a, h, double{n.value[0]},
                double{n.value[1]}, n.unit_text);
    if (a >= SHT_ERROR_WORD || h >= SHT_ERROR_WORD) term_printf("Error %X/%X!\n", a, h);
}

void texts_0500(NodeRecord& n, bool csv) {
    set_forms(n, csv,
              {4, "Cnt32,Delta,K-Cnt,Pin", "%.0f,%.0f, %.0f, %.0f", ":Cnt32,Delta,K-Cnt,Pin",
               ",%.0f, %.0f, %.0f, %.0f"});
}

void values_0500(int32_t idx, bool terminal) {
    NodeRecord& n = bk_bustarn.knoten[idx];
    int32_t count = static_cast<int32_t>(get_u32_le(n.raw));
    int delta = get_u16_le(n.raw + 4), k_count = n.raw[6], pin = n.raw[7];
    n.value[0] = static_cast<float>(count);
    n.value[1] = static_cast<float>(delta);
    n.value[2] = static_cast<float>(k_count);
    n.value[3] = static_cast<float>(pin);
    if (terminal)
        term_printf("No.%d: Raw:%d,%d,%d,%d %s\n", idx, count, delta, k_count, pin, n.unit_text);
}

void texts_0800(NodeRecord& n, bool csv) {
    // "MaySpeed" is the column name as it is logged; keep it as it is.
    set_forms(n, csv,
              {4, "Dir,AvSpeed,MinSpeed,MaySpeed", "%.0f, %.0f, %.0f, %.0f",
               ":Dir,AvSpeed,MinSpeed,MaySpeed", ",%.0f, %.0f, %.0f, %.0f"});
}

void values_0800(int32_t idx, bool terminal) {
    NodeRecord& n = bk_bustarn.knoten[idx];
    int w[4];
    for (int k = 0; k < 4; ++k) {
        w[k] = get_u16_le(n.raw + 2 * k);
        n.value[k] = static_cast<float>(w[k]);
    }
    if (terminal)
        term_printf("No.%d: Raw:%d,%d,%d,%d %s\n", idx, w[0], w[1], w[2], w[3], n.unit_text);
}

} // namespace selvane::conv
