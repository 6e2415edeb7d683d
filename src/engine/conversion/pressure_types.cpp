// Pressure nodes: the barometer and the pressure cell. Both fall back to raw
// counts, with a warning, when their coefficients do not carry the expected
// marker; their values are then counts under the usual texts.

#include "engine/conversion/raw_decode.h"
#include "engine/conversion/type_conversions.h"

namespace selvane {

namespace {

using conv::add_line;
using Q = Quantity;

void warn_invalid_coefficients(Reading& r) {
    add_line(r, "*** WARNING: Invalid Koeffs ****\n");
}

constexpr uint16_t BARO_MARKER = 49391; // 0xC0EF
constexpr uint16_t CELL_MARKER = 0xB3A5;
// Cells of this kind send 24-bit words and carry an extra zero offset.
constexpr int CELL_KIND_24BIT = 18;
// The word a cell sends when it could not read its sensor.
constexpr uint32_t CELL_READ_ERROR = 0xFFFFFFFFu;
constexpr float CELL_ERROR_VALUE = -999.0f;

constexpr ValueUnit TEMP = {"oC", Q::Temperature, "\u00b0C"};

int32_t sign_extend_24(uint32_t w) {
    return static_cast<int32_t>(w << 8) >> 8;
}

bool baro_calibrated(const uint8_t* coeff) {
    return get_u16_be(coeff + 14) == BARO_MARKER;
}

const ReadingForms& forms_0600(const uint8_t* coeff) {
    static const ReadingForms calibrated = {
        2,           "mBar, oC",    "%.3f, %.2f",
        ":mBar, oC", ",%.3f, %.2f", {{"mBar", Q::Pressure, "mbar"}, TEMP}};
    static const ReadingForms counts = {
        2,           "mBar, oC",    "%.3f, %.2f",
        ":mBar, oC", ",%.3f, %.2f", {{"mBar", Q::Count, ""}, {"oC", Q::Count, ""}}};
    return baro_calibrated(coeff) ? calibrated : counts;
}

void values_0600(const MeasurementInput& in, Reading& r) {
    int32_t d1 = static_cast<int32_t>(get_u32_le(in.raw));
    int32_t d2 = static_cast<int32_t>(get_u32_le(in.raw + 4));
    if (baro_calibrated(in.coeff)) {
        // The chip maker's first-order compensation, in single precision as
        // the chip's reference code does it.
        float c[7];
        for (int k = 1; k <= 6; ++k) c[k] = get_u16_be(in.coeff + 2 * (k - 1));
        float dt = static_cast<float>(d2) - c[5] * 256.0f;
        float off = static_cast<float>(c[2] * 131072.0f + dt * c[4] * 0.015625);
        float sens = static_cast<float>(c[1] * 65536.0f + dt * c[3] * 0.0078125);
        r.value[1] = static_cast<float>(dt * c[6] * 1.1920928955078125e-9 + 20.0);
        r.value[0] = static_cast<float>(
            (static_cast<float>(d1) * sens * 4.76837158203125e-7 - off) * 3.0517578125e-7);
    } else {
        warn_invalid_coefficients(r);
        r.value[0] = static_cast<float>(d1);
        r.value[1] = static_cast<float>(d2);
    }
    add_line(r, "No.%d: Raw:%d,%d\n", in.idx, d1, d2);
}

struct CellCoefficients {
    float pmin, pmax;
    int kind;
    uint16_t marker;
};

CellCoefficients cell_coefficients(const uint8_t* coeff) {
    return {get_float_be(coeff), get_float_be(coeff + 4), get_u16_be(coeff + 8),
            get_u16_be(coeff + 14)};
}

bool cell_calibrated(const CellCoefficients& c) {
    return c.kind == CELL_KIND_24BIT || c.marker == CELL_MARKER;
}

const ReadingForms& forms_0700(const uint8_t* coeff) {
    static const ReadingForms calibrated = {
        2, "Bar, oC", "%.5f, %.2f", ":Bar, oC", ",%.5f, %.2f", {{"Bar", Q::Pressure, "bar"}, TEMP}};
    static const ReadingForms counts = {
        2,          "Bar, oC",     "%.5f, %.2f",
        ":Bar, oC", ",%.5f, %.2f", {{"Bar", Q::Count, ""}, {"oC", Q::Count, ""}}};
    return cell_calibrated(cell_coefficients(coeff)) ? calibrated : counts;
}

// A word the cell sent, reduced to the count the line shows (-1 for the
// error word) and converted; the error word gives -999.0 and its mark.
template <typename Reduce, typename Scale>
float cell_value(uint32_t word, int32_t& count, ValueError& error, Reduce reduce, Scale scale) {
    if (word == CELL_READ_ERROR) {
        count = -1;
        error = ValueError::Sensor;
        return CELL_ERROR_VALUE;
    }
    count = reduce(word);
    return scale(count);
}

void values_0700(const MeasurementInput& in, Reading& r) {
    uint32_t pw = get_u32_le(in.raw), tw = get_u32_le(in.raw + 4);
    CellCoefficients c = cell_coefficients(in.coeff);
    // The counts as the line shows them: reduced to the cell's word width.
    int32_t p, t;

    if (c.kind == CELL_KIND_24BIT) {
        r.value[0] = cell_value(pw, p, r.error[0], sign_extend_24, [&](int32_t v) {
            return (c.pmax - c.pmin) * (static_cast<float>(v - 13107) * 9.536706784413207e-6f);
        });
        r.value[1] = cell_value(tw, t, r.error[1], sign_extend_24,
                                [](int32_t v) { return static_cast<float>(v) * 0.000244140625f; });
        float offset = get_float_be(in.coeff + 10);
        if (coeff_is_set(offset)) r.value[0] -= offset;
    } else if (c.marker == CELL_MARKER) {
        // 16-bit cells span Pmin to Pmax over 16384 to 49152 counts.
        const auto low16 = [](uint32_t w) { return static_cast<int32_t>(w & 0xFFFF); };
        float span = (c.pmax - c.pmin) * 3.0517578125e-5f;
        r.value[0] = cell_value(pw, p, r.error[0], low16, [&](int32_t v) {
            return static_cast<float>(v) * span + (c.pmin - span * 16384.0f);
        });
        r.value[1] = cell_value(tw, t, r.error[1], low16, [](int32_t v) {
            return static_cast<float>(v) * 0.003125f - 51.2f;
        });
    } else {
        warn_invalid_coefficients(r);
        c.pmin = c.pmax = 0.0f;
        c.kind = 0;
        p = static_cast<int32_t>(pw);
        t = static_cast<int32_t>(tw);
        r.value[0] = static_cast<float>(p);
        r.value[1] = static_cast<float>(t);
        // The counts are shown as they came, but the error word is no count.
        if (pw == CELL_READ_ERROR) r.error[0] = ValueError::Sensor;
        if (tw == CELL_READ_ERROR) r.error[1] = ValueError::Sensor;
    }
    add_line(r, "No.%d: Raw:%d,%d (Typ:%d, Pmin/Pmax:%.2f/%.2f bar)\n", in.idx, p, t, c.kind,
             double{c.pmin}, double{c.pmax});
}

} // namespace

const TypeConversion CONVERT_0600 = {forms_0600, values_0600};
const TypeConversion CONVERT_0700 = {forms_0700, values_0700};

} // namespace selvane
