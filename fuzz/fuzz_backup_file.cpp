// Any bytes as a node backup: the parser refuses them or gives a backup
// whose text reads back as the same backup.
#include "operator/node_backup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto backup = selvane::backup_from_text(text, error);
    if (!backup) {
        if (error.empty()) std::abort();
        return 0;
    }
    const std::string written = selvane::backup_to_text(*backup);
    const auto again = selvane::backup_from_text(written, error);
    if (!again || selvane::backup_to_text(*again) != written) std::abort();
    return 0;
}
