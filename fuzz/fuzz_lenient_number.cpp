// Any text typed into a number field, read as the windows read it.
#include "operator/lenient_number.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    volatile long i = selvane::lenient_int(text);
    volatile long h = selvane::lenient_hex(text);
    volatile double r = selvane::lenient_real(text);
    (void)i, (void)h, (void)r;
    return 0;
}
