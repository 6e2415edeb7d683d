#pragma once

// The simulated bus line: a wired-AND of the host's characters and every
// node's pull, and the echo the adapter reads back from it.

#include "sim/sim_config.h"
#include "sim/sim_echo_noise.h"
#include "sim/sim_node.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace selvane::sim {

class SimBus {
  public:
    // Throws std::invalid_argument when a node's fields do not fit it.
    explicit SimBus(const SimBusConfig& config);

    // One UART character on the bus: every node sees the bit the line
    // carried and may pull a read slot low. The echo, or nothing on a line
    // without echo.
    std::optional<uint8_t> exchange(uint8_t sent);

    void set_line_mode(LineMode mode) { mode_ = mode; }
    LineMode line_mode() const { return mode_; }
    void set_bit_error_rate(double rate) { noise_.set_rate(rate); }

    const std::vector<SimNode>& nodes() const { return nodes_; }
    // Every node leaves the line (a cable pulled).
    void clear_nodes();

  private:
    std::vector<SimNode> nodes_;
    // Nodes that hold the coming slot low, counted as each character passes
    // them, so a character visits every node once.
    size_t pulling_ = 0;
    LineMode mode_;
    EchoNoise noise_;
};

} // namespace selvane::sim
