// Random bit streams on the line of a simulated node: it decodes, answers
// or loses step, and never misbehaves.
#include "sim/sim_node.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace selvane::sim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    SimNodeConfig config;
    config.adr = static_cast<uint16_t>(data[0] | data[1] << 8);
    config.type = data[2] & 1 ? 0x0100 : 0x0400;
    config.raw = {{0xD0, 0x84}, {0x90, 0x65, 0x30, 0x75}};
    config.silent_after = data[3] & 0x80 ? std::optional<int>(data[3] & 0x7F) : std::nullopt;
    SimNode node(config);
    for (size_t i = 4; i < size; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const bool host_one = (data[i] >> bit) & 1;
            // A 0-slot of the host keeps the line low whatever the node does.
            node.observe(host_one, host_one && !node.pulls());
        }
    return 0;
}
