#include "sim/sim_bus.h"

#include "bus/bus_bits.h"

#include <algorithm>

namespace selvane::sim {

SimBus::SimBus(const SimBusConfig& config)
    : mode_(config.line), noise_(config.bit_error_rate, config.seed) {
    nodes_.reserve(config.nodes.size());
    for (const auto& node : config.nodes) nodes_.emplace_back(node);
}

std::optional<uint8_t> SimBus::exchange(uint8_t sent) {
    if (mode_ == LineMode::NoEcho) return std::nullopt;
    uint8_t line = mode_ == LineMode::Low ? 0x00 : settle(sent);
    bool host_one = sent > BUS_ECHO_THRESHOLD;
    bool line_one = line > BUS_ECHO_THRESHOLD;
    for (auto& node : nodes_) node.observe(host_one, line_one);
    return noise_.next_flips() ? flipped_echo(line) : line;
}

uint8_t SimBus::settle(uint8_t sent) const {
    // A node that holds the line past the host's short low phase clears the
    // low data bits of the character.
    bool pulled =
        std::any_of(nodes_.begin(), nodes_.end(), [](const SimNode& n) { return n.pulls(); });
    return pulled ? static_cast<uint8_t>(sent & 0xF0) : sent;
}

} // namespace selvane::sim
