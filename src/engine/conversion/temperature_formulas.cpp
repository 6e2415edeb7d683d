#include "engine/conversion/temperature_formulas.h"

#include "engine/conversion/raw_decode.h"

namespace selvane::conv {

double temp_analog(unsigned x) {
    double c = x;
    return 9.306444e-9 * (c * c) + 0.007198059 * c - 245.8609;
}

double temp_internal(unsigned x) {
    // 0.7575757575757576 is 1 / 1.32, the sensor's slope in counts per kelvin.
    return x * 0.5 * 1200 / 65535 * 0.7575757575757576 - 273;
}

float temp_pt100(int32_t n, ValueError& error) {
    if (n < 2427000 || n > 4910000) {
        error = ValueError::OutOfRange;
        return -99.0f;
    }
    // The node's firmware computes in single precision; rounding the same
    // intermediates keeps our readings identical to the node's own display.
    float x = static_cast<float>(n);
    float a = static_cast<float>(x * 7.02265e-5 - 245.739);
    float x2 = x * x;
    return static_cast<float>(x2 * 8.96609e-13 + a);
}

float temp_digital(uint32_t r, const uint8_t* coeff, ValueError& error) {
    float q;
    if ((r >> 16) == 0xFFFF) {
        // A 16-bit reading arrives with the upper half all ones.
        q = static_cast<float>(r & 0xFFFF);
    } else if ((r >> 24) != 0) {
        error = ValueError::Sensor;
        return -97.0f;
    } else {
        q = static_cast<float>(r & 0x00FFFFFF) / 256.0f;
    }
    if (get_u16_le(coeff + 10) != 0xA6B4) {
        error = ValueError::NotCalibrated;
        return -99.0f;
    }

    long double k4 = get_u16_le(coeff + 0), k3 = get_u16_le(coeff + 2), k2 = get_u16_le(coeff + 4),
                k1 = get_u16_le(coeff + 6), k0 = get_u16_le(coeff + 8);
    // The terms are large and alternate in sign, so they are summed in extended precision.
    long double x = q;
    long double t = -2.0L * k4 * 1e-21L * (x * x * x * x) + 4.0L * k3 * 1e-16L * (x * x * x) -
                    2.0L * k2 * 1e-11L * (x * x) + 1.0L * k1 * 1e-6L * x - 1.5L * k0 * 1e-2L;
    return static_cast<float>(t);
}

} // namespace selvane::conv
