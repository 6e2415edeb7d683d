#include "sim/sim_bus.h"

#include "bus/bus_bits.h"

namespace selvane::sim {

SimBus::SimBus(const SimBusConfig& config)
    : mode_(config.line), noise_(config.bit_error_rate, config.seed) {
    nodes_.reserve(config.nodes.size());
    for (const auto& node : config.nodes) nodes_.emplace_back(node);
}

std::optional<uint8_t> SimBus::exchange(uint8_t sent) {
    if (mode_ == LineMode::NoEcho) return std::nullopt;
    // A node that holds the line past the host's short low phase clears the
    // low data bits of the character.
    uint8_t line = mode_ == LineMode::Low ? 0x00
                   : pulling_ > 0         ? static_cast<uint8_t>(sent & 0xF0)
                                          : sent;
    bool host_one = sent > BUS_ECHO_THRESHOLD;
    bool line_one = line > BUS_ECHO_THRESHOLD;
    pulling_ = 0;
    for (auto& node : nodes_) {
        node.observe(host_one, line_one);
        pulling_ += node.pulls();
    }
    return noise_.next_flips() ? flipped_echo(line) : line;
}

void SimBus::clear_nodes() {
    nodes_.clear();
    pulling_ = 0;
}

} // namespace selvane::sim
