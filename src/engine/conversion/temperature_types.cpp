// Temperature nodes: the old analog ones, the digital one and the PT100 ones.

#include "engine/conversion/raw_decode.h"
#include "engine/conversion/temperature_formulas.h"
#include "engine/conversion/type_conversions.h"

namespace selvane {

namespace {

using conv::add_line;
using Q = Quantity;

constexpr const char* CELSIUS = "\u00b0C";
constexpr ValueUnit TEMP = {"oC", Q::Temperature, CELSIUS};
constexpr ValueUnit TEMP_NODE = {"oC_HK", Q::Temperature, CELSIUS}; // the node's own temperature

// What the old nodes give for an internal temperature they could not read.
constexpr float NOT_A_TEMPERATURE = -99.0f;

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
void pt100_line(Reading& r, const MeasurementInput& in, int32_t n, int32_t w) {
    add_line(r, "No.%d: Raw:%d,%lu Cnt, Cnt\n", in.idx, n,
             static_cast<unsigned long>(static_cast<uint32_t>(w)));
}

const ReadingForms& forms_0100(const uint8_t*) {
    static const ReadingForms f = {1, "oC", "%.04f", ":oC", ",%.04f", {TEMP}};
    return f;
}

void values_0100(const MeasurementInput& in, Reading& r) {
    unsigned x = get_u16_le(in.raw);
    r.value[0] = static_cast<float>(conv::temp_analog(x));
    add_line(r, "No.%d: Raw:%d -> %.04f %s\n", in.idx, x, double{r.value[0]}, r.unit_text());
}

const ReadingForms& forms_0101(const uint8_t*) {
    static const ReadingForms f = {2,           "oC,oC_HK",     ",%.04f,%.04f",
                                   ":oC,oC_HK", ",%.04f,%.04f", {TEMP, TEMP_NODE}};
    return f;
}

void values_0101(const MeasurementInput& in, Reading& r) {
    unsigned x = get_u16_le(in.raw);
    int y = get_u16_le(in.raw + 2);
    r.value[0] = static_cast<float>(conv::temp_analog(x));
    if (y == 0xFFFF) {
        // The node could not read its internal sensor.
        y = -1;
        r.value[1] = NOT_A_TEMPERATURE;
        r.error[1] = ValueError::Sensor;
    } else {
        r.value[1] = static_cast<float>(conv::temp_internal(static_cast<unsigned>(y)));
    }
    add_line(r, "No.%d: Raw:%d -> %.04f (T_int RAW: %d -> %.04f \260C)  %s\n", in.idx, x,
             double{r.value[0]}, y, double{r.value[1]}, r.unit_text());
}

const ReadingForms& forms_0900(const uint8_t* coeff) {
    static const ReadingForms four = {1, "oC", "%.04f", ":oC", ",%.04f", {TEMP}};
    static const ReadingForms eight = {1, "oC", "%.08f", ":oC", ",%.08f", {TEMP}};
    return coeff[12] == 1 ? eight : four;
}

void values_0900(const MeasurementInput& in, Reading& r) {
    uint32_t r_word = get_u32_le(in.raw);
    float t = conv::temp_digital(r_word, in.coeff, r.error[0]);
    // The operator's correction applies to the error values too, so they
    // are only recognisable by their marks when a correction is stored.
    float x0 = get_float_be(in.coeff + 13), x1 = get_float_be(in.coeff + 17);
    if (coeff_is_set(x0)) t -= x0;
    if (coeff_is_set(x1)) t *= x1;
    r.value[0] = t;
    add_line(r, "No.%d: Raw:0x%x -> %.08f %s\n", in.idx, r_word, double{r.value[0]}, r.unit_text());
}

const ReadingForms& forms_0A00(const uint8_t* coeff) {
    static const ReadingForms pt100 = {
        2, "oC, oC_HK", "%.08f, %.08f", ":oC, oC_HK", ",%.08f, %.08f", {TEMP, TEMP_NODE}};
    static const ReadingForms volts = {2,
                                       "mV(A0/GND), oC_HK",
                                       "%.04f, %.04f",
                                       ":mV(A0/GND), oC_HK",
                                       ",%.04f, %.04f",
                                       {{"mV(A0/GND)", Q::Voltage, "mV"}, TEMP_NODE}};
    static const ReadingForms amps = {2,
                                      "mA(A2/GND), oC_HK",
                                      "%.04f, %.04f",
                                      ":mA(A2/GND), oC_HK",
                                      ",%.04f, %.04f",
                                      {{"mA(A2/GND)", Q::Current, "mA"}, TEMP_NODE}};
    static const ReadingForms unset = {2,
                                       "nn (not init), oC_HK",
                                       "%.04f, %.04f",
                                       ":nn (not init), oC_HK",
                                       ",%.04f, %.04f",
                                       {{"nn (not init)", Q::Count, ""}, TEMP_NODE}};
    switch (coeff[0]) {
    case 1: return pt100;
    case 2: return volts;
    case 4: return amps;
    default: return unset;
    }
}

void values_0A00(const MeasurementInput& in, Reading& r) {
    int32_t cnt = static_cast<int32_t>(get_u32_le(in.raw));
    int32_t w = static_cast<int32_t>(get_u32_le(in.raw + 4));
    // Only the PT100 input needs linearising; voltage and current counts are
    // scaled by X0 and X1 alone.
    float x = in.coeff[0] == 1 ? conv::temp_pt100(cnt, r.error[0]) : static_cast<float>(cnt);
    r.value[0] = offset_and_scale(x, in.coeff);
    r.value[1] = internal_temp(w);
    pt100_line(r, in, cnt, w);
}

const ReadingForms& forms_0B00(const uint8_t* coeff) {
    static const ReadingForms four = {
        2, "oC, oC_HK", "%.04f, %.02f", ":oC, oC_HK", ",%.04f, %.02f", {TEMP, TEMP_NODE}};
    static const ReadingForms eight = {
        2, "oC, oC_HK", "%.08f, %.02f", ":oC, oC_HK", ",%.08f, %.02f", {TEMP, TEMP_NODE}};
    return coeff[0] == 8 ? four : eight;
}

void values_0B00(const MeasurementInput& in, Reading& r) {
    int32_t cnt = static_cast<int32_t>(get_u32_le(in.raw));
    int32_t w = static_cast<int32_t>(get_u32_le(in.raw + 4));
    r.value[0] = offset_and_scale(conv::temp_pt100(cnt, r.error[0]), in.coeff);
    r.value[1] = internal_temp(w);
    pt100_line(r, in, cnt, w);
}

} // namespace

const TypeConversion CONVERT_0100 = {forms_0100, values_0100};
const TypeConversion CONVERT_0101 = {forms_0101, values_0101};
const TypeConversion CONVERT_0900 = {forms_0900, values_0900};
const TypeConversion CONVERT_0A00 = {forms_0A00, values_0A00};
const TypeConversion CONVERT_0B00 = {forms_0B00, values_0B00};

} // namespace selvane
