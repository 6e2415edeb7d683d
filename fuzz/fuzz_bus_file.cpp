// Any bytes as a bus file: read or refused with a message, never more.
#include "sim/sim_config.h"
#include "sim/sim_driver.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto config = selvane::sim::parse_sim_config(
            std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
        selvane::sim::SimDriver driver(config);
    } catch (const selvane::sim::SimConfigError&) {
    } catch (const std::invalid_argument&) {
        // A node whose fields the node model refuses: the driver says so.
    }
    return 0;
}
