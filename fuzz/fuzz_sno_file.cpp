// Any bytes as a serial-number file: "Auto SNO" reads some number from it
// (a signed one too: "Auto SNO" refuses what is no address), and a line
// appended after it, on a line of its own, is the one read next.
#include "operator/sno_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream file(text);
    selvane::sno_last_address(file);

    std::istringstream appended(text + "\r\n" +
                                selvane::sno_line(0x00AB, "13.12.2026 06:40:00", "1024"));
    if (selvane::sno_last_address(appended) != 0x00AB) std::abort();
    return 0;
}
