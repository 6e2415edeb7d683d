#include "operator/lenient_number.h"

#include <cstdlib>
#include <string>

namespace selvane {

// strtol reads exactly this way; a number too large for a long comes out as
// the largest long, which every range check refuses.
long lenient_hex(std::string_view text) {
    return std::strtol(std::string(text).c_str(), nullptr, 16);
}

} // namespace selvane
