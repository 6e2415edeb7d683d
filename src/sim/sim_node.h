#pragma once

// One sensor node on the simulated line. It knows nothing of time: it follows
// the bus bit by bit, decodes requests, answers in the host's read slots and
// keeps its registers and measurements.

#include "sim/sim_config.h"
#include "sim/sim_registers.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace selvane::sim {

// A lost node is back in step after this many 1-bits in a row. The host's
// idle sequence sends 80; no request holds 72 ones in a row.
constexpr int RESYNC_ONES = 72;

class SimNode {
  public:
    // Throws std::invalid_argument when a field does not fit the node.
    explicit SimNode(const SimNodeConfig& config);

    // Whether the node holds the coming slot low.
    bool pulls() const;
    // One slot as it ended: host_one tells whether the host sent a 1 (a read
    // slot), line_one what the line showed with every node's pull in it.
    void observe(bool host_one, bool line_one);

    uint16_t address() const { return registers_.get16(REG_ADR_LOW); }
    uint8_t reg(uint16_t number) const { return registers_.get(number); }
    // False while the node waits for an idle run after a broken telegram.
    bool in_step() const { return phase_ != Phase::Lost; }
    // The raw entry a measurement read answers with now.
    size_t measurement_index() const { return current_; }

  private:
    enum class Phase { Idle, Request, Reply, Lost };

    void take_request_bit(bool one);
    void act_on_request();
    void answer_read(uint16_t adr, int data_size, const std::vector<uint8_t>& data);
    void answer_search(uint16_t lower, uint16_t upper);
    void trigger(uint16_t adr);
    void write_register(uint16_t adr, uint16_t reg, uint8_t value);
    bool answers(uint16_t adr);
    bool silent() const { return silent_after_ && answered_ >= *silent_after_; }
    std::vector<uint8_t> measurement(int size) const;
    void apply_count_offsets(std::vector<uint8_t>& data) const;
    void send(std::vector<bool> bits);
    void become_lost();

    SimRegisters registers_;
    std::vector<std::vector<uint8_t>> raw_;
    size_t current_ = 0;
    size_t triggers_ = 0;
    std::optional<int> silent_after_;
    int answered_ = 0;

    Phase phase_ = Phase::Idle;
    std::vector<uint8_t> request_;
    uint8_t shift_ = 0;
    int shift_bits_ = 0;
    std::vector<bool> reply_; // a node that is not addressed sends all ones
    size_t reply_pos_ = 0;
    int ones_ = 0;
};

} // namespace selvane::sim
