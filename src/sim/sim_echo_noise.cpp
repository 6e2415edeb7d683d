#include "sim/sim_echo_noise.h"

#include "bus/bus_bits.h"

namespace selvane::sim {

EchoNoise::EchoNoise(double rate, uint32_t seed) : rate_(rate), generator_(seed) {}

bool EchoNoise::next_flips() {
    // An error-free line leaves the generator alone.
    if (rate_ <= 0.0) return false;
    constexpr double draws = 4294967296.0; // 2^32 raw values
    return static_cast<double>(generator_()) < rate_ * draws;
}

uint8_t flipped_echo(uint8_t echo) {
    return echo > BUS_ECHO_THRESHOLD ? BUS_CHAR_ZERO : BUS_CHAR_ONE;
}

} // namespace selvane::sim
