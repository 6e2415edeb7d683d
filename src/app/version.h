#pragma once

// The program's version, as --version prints it.

namespace selvane {

const char* selvane_version();

} // namespace selvane
