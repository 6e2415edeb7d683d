#include "app/version.h"

namespace selvane {

const char* selvane_version() {
    return SELVANE_VERSION;
}

} // namespace selvane
