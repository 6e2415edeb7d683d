#pragma once

// Echo bit errors: the adapter now and then misreads what the line did. The
// draws are std::mt19937's raw output, which the standard fixes exactly, so a
// seed gives the same errors with every library.

#include <cstdint>
#include <random>

namespace selvane::sim {

class EchoNoise {
  public:
    EchoNoise(double rate, uint32_t seed);

    void set_rate(double rate) { rate_ = rate; }
    double rate() const { return rate_; }
    // Whether the next echo is misread.
    bool next_flips();

  private:
    double rate_;
    std::mt19937 generator_;
};

// The echo as a misread shows it: a 1 becomes 0xF0, a 0 becomes 0xFE.
uint8_t flipped_echo(uint8_t echo);

} // namespace selvane::sim
