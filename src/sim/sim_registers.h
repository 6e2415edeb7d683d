#pragma once

// A node's byte registers: where its parameters live and what a fresh node
// holds. Registers nobody wrote read 0xFF, so the map stays sparse.

#include "sim/sim_config.h"

#include <cstdint>
#include <map>

namespace selvane::sim {

constexpr uint16_t REG_POS_HIGH = 0x1000;
constexpr uint16_t REG_POS_LOW = 0x1001;
constexpr uint16_t REG_DESCR = 0x1002;
constexpr int DESCR_SIZE = 16;
constexpr uint16_t REG_COEFF = 0x1040;
constexpr int COEFF_SIZE = 64;
constexpr uint16_t REG_ADR_LOW = 0x1080;
constexpr uint16_t REG_ADR_HIGH = 0x1081;
constexpr uint16_t REG_TYPE_LOW = 0x1082;
constexpr uint16_t REG_TYPE_HIGH = 0x1083;
constexpr uint8_t REG_ERASED = 0xFF;
// The longest measurement a read telegram fetches.
constexpr int RAW_SIZE = 8;

class SimRegisters {
  public:
    uint8_t get(uint16_t reg) const;
    void set(uint16_t reg, uint8_t value);
    // The pair of registers as a 16-bit value, low byte in the first.
    uint16_t get16(uint16_t low_reg) const;
    void set16(uint16_t low_reg, uint16_t value);

  private:
    std::map<uint16_t, uint8_t> bytes_;
};

// The registers of a node as configured; throws std::invalid_argument when a
// field does not fit its registers.
SimRegisters initial_registers(const SimNodeConfig& config);

} // namespace selvane::sim
