// Counter, humidity and wind nodes: their words need no coefficients.

#include "engine/conversion/raw_decode.h"
#include "engine/conversion/type_conversions.h"

namespace selvane {

namespace {

using conv::add_line;
using Q = Quantity;

// The humidity chip reports a failed measurement with words from 0xFFFC up.
constexpr unsigned SHT_ERROR_WORD = 0xFFFC;

const ReadingForms& forms_0300(const uint8_t*) {
    static const ReadingForms f = {1, "Cnt", "%.0f", ":Cnt", ",%.0f", {{"Cnt", Q::Count, ""}}};
    return f;
}

void values_0300(const MeasurementInput& in, Reading& r) {
    r.value[0] = get_u16_le(in.raw);
    add_line(r, "No.%d: -> %.0f %s\n", in.idx, double{r.value[0]}, r.unit_text());
}

const ReadingForms& forms_0400(const uint8_t*) {
    static const ReadingForms f = {
        2,        "oC,rH",        "%.04f,%.02f",
        ":oC,rH", ",%.04f,%.02f", {{"oC", Q::Temperature, "\u00b0C"}, {"rH", Q::Humidity, "%"}}};
    return f;
}

// The chip maker's formulas for 14-bit temperature and 12-bit humidity; the
// low bits of each word are status bits. A failed measurement reads 0.0.
float sht_value(unsigned word, int shift, double scale, double offset, ValueError& error) {
    if (word >= SHT_ERROR_WORD) {
        error = ValueError::Sensor;
        return 0.0f;
    }
    return static_cast<float>(static_cast<float>(word >> shift) * scale + offset);
}

void values_0400(const MeasurementInput& in, Reading& r) {
    unsigned a = get_u16_le(in.raw), h = get_u16_le(in.raw + 2);
    r.value[0] = sht_value(a, 2, 0.0107251, -46.85, r.error[0]);
    r.value[1] = sht_value(h, 4, 0.0305176, -6.0, r.error[1]);
    add_line(r, "No.%d: Raw:%d,%d -> %.04f,%.02f %s\n", in.idx, a, h, double{r.value[0]},
             double{r.value[1]}, r.unit_text());
    if (a >= SHT_ERROR_WORD || h >= SHT_ERROR_WORD) add_line(r, "Error %X/%X!\n", a, h);
}

const ReadingForms& forms_0500(const uint8_t*) {
    static const ReadingForms f = {4,
                                   "Cnt32,Delta,K-Cnt,Pin",
                                   "%.0f,%.0f, %.0f, %.0f",
                                   ":Cnt32,Delta,K-Cnt,Pin",
                                   ",%.0f, %.0f, %.0f, %.0f",
                                   {{"Cnt32", Q::Count, ""},
                                    {"Delta", Q::Count, ""},
                                    {"K-Cnt", Q::Count, ""},
                                    {"Pin", Q::Count, ""}}};
    return f;
}

void values_0500(const MeasurementInput& in, Reading& r) {
    int32_t count = static_cast<int32_t>(get_u32_le(in.raw));
    int delta = get_u16_le(in.raw + 4), k_count = in.raw[6], pin = in.raw[7];
    r.value[0] = static_cast<float>(count);
    r.value[1] = static_cast<float>(delta);
    r.value[2] = static_cast<float>(k_count);
    r.value[3] = static_cast<float>(pin);
    add_line(r, "No.%d: Raw:%d,%d,%d,%d %s\n", in.idx, count, delta, k_count, pin, r.unit_text());
}

const ReadingForms& forms_0800(const uint8_t*) {
    // "MaySpeed" is the column name as it is logged; keep it as it is.
    static const ReadingForms f = {4,
                                   "Dir,AvSpeed,MinSpeed,MaySpeed",
                                   "%.0f, %.0f, %.0f, %.0f",
                                   ":Dir,AvSpeed,MinSpeed,MaySpeed",
                                   ",%.0f, %.0f, %.0f, %.0f",
                                   {{"Dir", Q::WindDirection, "\u00b0"},
                                    {"AvSpeed", Q::WindSpeed, "m/s"},
                                    {"MinSpeed", Q::WindSpeed, "m/s"},
                                    {"MaySpeed", Q::WindSpeed, "m/s"}}};
    return f;
}

void values_0800(const MeasurementInput& in, Reading& r) {
    int w[4];
    for (int k = 0; k < 4; ++k) {
        w[k] = get_u16_le(in.raw + 2 * k);
        r.value[k] = static_cast<float>(w[k]);
    }
    add_line(r, "No.%d: Raw:%d,%d,%d,%d %s\n", in.idx, w[0], w[1], w[2], w[3], r.unit_text());
}

} // namespace

const TypeConversion CONVERT_0300 = {forms_0300, values_0300};
const TypeConversion CONVERT_0400 = {forms_0400, values_0400};
const TypeConversion CONVERT_0500 = {forms_0500, values_0500};
const TypeConversion CONVERT_0800 = {forms_0800, values_0800};

} // namespace selvane
