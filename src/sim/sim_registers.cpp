#include "sim/sim_registers.h"

#include <stdexcept>

namespace selvane::sim {

uint8_t SimRegisters::get(uint16_t reg) const {
    auto it = bytes_.find(reg);
    return it == bytes_.end() ? REG_ERASED : it->second;
}

void SimRegisters::set(uint16_t reg, uint8_t value) {
    bytes_[reg] = value;
}

uint16_t SimRegisters::get16(uint16_t low_reg) const {
    return static_cast<uint16_t>(get(low_reg) | get(low_reg + 1) << 8);
}

void SimRegisters::set16(uint16_t low_reg, uint16_t value) {
    set(low_reg, static_cast<uint8_t>(value));
    set(low_reg + 1, static_cast<uint8_t>(value >> 8));
}

SimRegisters initial_registers(const SimNodeConfig& config) {
    if (config.descr.size() > DESCR_SIZE)
        throw std::invalid_argument("node description longer than 16 characters");
    if (config.coeff.size() > COEFF_SIZE)
        throw std::invalid_argument("more than 64 coefficient bytes");

    SimRegisters regs;
    regs.set16(REG_ADR_LOW, config.adr);
    regs.set16(REG_TYPE_LOW, config.type);
    if (config.pos) {
        // The position is stored high byte first, unlike the other pairs.
        auto pos = static_cast<uint16_t>(*config.pos);
        regs.set(REG_POS_HIGH, static_cast<uint8_t>(pos >> 8));
        regs.set(REG_POS_LOW, static_cast<uint8_t>(pos));
    }
    for (size_t i = 0; i < config.descr.size(); ++i)
        regs.set(static_cast<uint16_t>(REG_DESCR + i), static_cast<uint8_t>(config.descr[i]));
    for (size_t i = 0; i < config.coeff.size(); ++i)
        regs.set(static_cast<uint16_t>(REG_COEFF + i), config.coeff[i]);
    for (auto [reg, value] : config.registers) regs.set(reg, value);
    return regs;
}

} // namespace selvane::sim
