// Any bytes as config.ini: the settings take what they can.
#include "operator/settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string config_path() {
    static const std::string path = "/tmp/selvane-fuzz-config-" + std::to_string(getpid()) + ".ini";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(config_path(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    selvane::settings_reset();
    selvane::load_settings("/opt/selvane", config_path());
    const char sep = selvane::op_settings.csv_sep;
    if (sep != ';' && sep != ',') std::abort();
    return 0;
}
