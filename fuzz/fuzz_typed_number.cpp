// Any text typed into a number field: a text read as a number must be one,
// and what the file readers take leniently must not crash them.
#include "operator/lenient_number.h"
#include "operator/typed_number.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace selvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // A whole integer reads back from its own digits.
    const Typed<long> i = typed_int(text);
    if (i.ok() && typed_int(std::to_string(i.value)).value != i.value) __builtin_trap();
    (void)typed_hex(text);
    for (DecimalComma comma : {DecimalComma::Point, DecimalComma::Separator}) {
        const Typed<double> r = typed_real(text, comma);
        if (r.ok() && !std::isfinite(r.value)) __builtin_trap();
        const Typed<float> f = typed_float(text, comma);
        if (f.ok() && (!std::isfinite(f.value) || (f.value == 0.0f) != (r.value == 0.0)))
            __builtin_trap();
    }
    volatile long h = lenient_hex(text);
    (void)h;
    return 0;
}
