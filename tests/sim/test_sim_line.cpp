#include "sim/sim_bus.h"
#include "sim/sim_echo_noise.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

using namespace selvane::sim;

namespace {

struct EchoCase {
    LineMode mode;
    uint8_t sent;
    std::optional<uint8_t> echo;
};

class LineEchoTest : public ::testing::TestWithParam<EchoCase> {};

TEST_P(LineEchoTest, EchoOfAnUntouchedLine) {
    auto c = GetParam();
    SimBusConfig config;
    config.line = c.mode;
    config.nodes.push_back(SimNodeConfig{});
    SimBus bus(config);
    EXPECT_EQ(bus.exchange(c.sent), c.echo);
}

INSTANTIATE_TEST_SUITE_P(Modes, LineEchoTest,
                         ::testing::Values(EchoCase{LineMode::Ok, 0xFE, 0xFE},
                                           EchoCase{LineMode::Ok, 0xF0, 0xF0},
                                           EchoCase{LineMode::Ok, 0xA5, 0xA5},
                                           EchoCase{LineMode::Low, 0xFE, 0x00},
                                           EchoCase{LineMode::NoEcho, 0xFE, std::nullopt}));

TEST(EchoNoiseTest, FlipTurnsOnesAndZerosAround) {
    EXPECT_EQ(flipped_echo(0xFE), 0xF0);
    EXPECT_EQ(flipped_echo(0xF9), 0xF0);
    EXPECT_EQ(flipped_echo(0xF8), 0xFE);
    EXPECT_EQ(flipped_echo(0x00), 0xFE);
}

TEST(EchoNoiseTest, DrawIsTheRawGeneratorOutputAgainstRateTimesTwoToThe32) {
    // The same seed must give the same errors with every standard library,
    // which only the generator's raw output guarantees.
    uint32_t first = std::mt19937(7)();
    double at = first / 4294967296.0;
    EchoNoise below(at, 7), above(at + 1e-9, 7);
    EXPECT_FALSE(below.next_flips());
    EXPECT_TRUE(above.next_flips());
}

TEST(EchoNoiseTest, RateBoundsAndSeeds) {
    EchoNoise never(0.0, 1), always(1.0, 1);
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(never.next_flips());
        EXPECT_TRUE(always.next_flips());
    }
    EchoNoise a(0.5, 1), b(0.5, 1), c(0.5, 2);
    int flips = 0, differ = 0;
    for (int i = 0; i < 1000; ++i) {
        bool fa = a.next_flips();
        EXPECT_EQ(fa, b.next_flips());
        differ += fa != c.next_flips();
        flips += fa;
    }
    EXPECT_GT(flips, 400);
    EXPECT_LT(flips, 600);
    EXPECT_GT(differ, 0);
}

TEST(LineNoiseTest, RateOneMisreadsEveryEcho) {
    SimBusConfig config;
    config.bit_error_rate = 1.0;
    SimBus bus(config);
    EXPECT_EQ(bus.exchange(0xFE), 0xF0);
    EXPECT_EQ(bus.exchange(0xF0), 0xFE);
    bus.set_line_mode(LineMode::Low);
    EXPECT_EQ(bus.exchange(0xFE), 0xFE);
}

} // namespace
