#include "bus/bus_bits.h"
#include "bus/bus_burst.h"
#include "bus/bus_telegrams.h"

#include "bus_test.h"
#include "support/sim_bus_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace selvane;

namespace {

// What a telegram gave the caller: its result, the bytes it read and what it
// wrote on standard output.
struct Outcome {
    int result;
    std::vector<uint8_t> data;
    std::string out;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "result " << o.result << ", " << o.data.size() << " bytes, out \"" << o.out << "\"";
}

using Telegram = std::function<int(std::vector<uint8_t>& data)>;

const std::pair<const char*, Telegram> telegrams[] = {
    {"read kind 6",
     [](std::vector<uint8_t>& d) {
         d.resize(8);
         return bus_read(0x1234, BUS_KIND_READ8, d.data());
     }},
    {"read register", [](std::vector<uint8_t>&) { return bus_read_reg(0x1234, 0x1041); }},
    {"write register", [](std::vector<uint8_t>&) { return bus_write_reg(0x1234, 0x1040, 0x5A); }},
    {"search", [](std::vector<uint8_t>&) { return bus_search(0, 0x1000, 0x1FFF); }},
    {"trigger kind 5", [](std::vector<uint8_t>&) { return bus_trigger(0, 5, -3, 10); }},
    {"idle sequence", [](std::vector<uint8_t>&) { return bus_reset(); }},
};

class BurstTest : public test::ScriptedBusTest {
  protected:
    Outcome run(const Telegram& telegram, bool burst) {
        adapter.sent.clear();
        bus_set_burst(burst);
        Outcome o{};
        testing::internal::CaptureStdout();
        o.result = telegram(o.data);
        o.out = testing::internal::GetCapturedStdout();
        bus_set_burst(false);
        return o;
    }
};

// Faults the line can show, scripted by the character's index, which both
// modes share as long as every character before it was echoed.
const std::pair<const char*, std::function<int(size_t, uint8_t)>> faults[] = {
    {"quiet line", [](size_t, uint8_t sent) { return int{sent}; }},
    {"a node pulls request bit 5 low",
     [](size_t i, uint8_t sent) { return i == 5 ? sent & 0xF0 : int{sent}; }},
    {"a node answers 0x3C",
     [](size_t i, uint8_t sent) {
         return i >= 40 && ((0x3C >> (7 - i % 8)) & 1) == 0 ? sent & 0xF0 : int{sent};
     }},
    {"no echo from the start", [](size_t, uint8_t) { return -1; }},
    {"echo lost from character 12 on",
     [](size_t i, uint8_t sent) { return i >= 12 ? -1 : int{sent}; }},
};

TEST_F(BurstTest, BatchesGiveWhatBitByBitGives) {
    for (const auto& [fault, echo] : faults) {
        for (const auto& [name, telegram] : telegrams) {
            adapter.echo = echo;
            Outcome bitwise = run(telegram, false);
            Outcome batched = run(telegram, true);
            EXPECT_EQ(batched, bitwise) << name << ", " << fault;
        }
    }
}

class BurstSimTest : public test::SimBusTest {};

TEST_F(BurstSimTest, FailedWriteFailsEveryBitOfTheBatch) {
    start().fail("FT_Write");
    bus_set_burst(true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(bus_read_reg(0x1234, 0x1000), -1);
    std::string out = testing::internal::GetCapturedStdout();
    bus_set_burst(false);
    // Ten bytes (request, CRC, reply, CRC) each end at their first bit, as
    // bit by bit; the batch's one failed write beeps once.
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "BUSFEHLER beim Senden!\n";
    EXPECT_EQ(out, ten);
    EXPECT_EQ(sounds.sounds(), std::vector<SysSound>{SysSound::Default});
}

// Each batch is one write; the pauses between them keep their lengths.
TEST_F(BurstTest, BatchesSplitAtThePauses) {
    using Writes = std::vector<std::pair<size_t, double>>;
    const std::pair<const char*, Writes> expected[] = {
        {"read kind 6", {{40, 0}, {80, 20}}},    // 20 ms before the reply
        {"read register", {{80, 0}}},            // request and reply without a pause
        {"write register", {{64, 0}, {80, 34}}}, // programming pulse, then read-back
        {"search", {{73, 0}}},                   // the slot follows at once
        {"trigger kind 5", {{48, 50}}},          // 50 ms before, the pulse after
        {"idle sequence", {{80, 0}}},
    };
    for (size_t k = 0; k < std::size(telegrams); ++k) {
        adapter.writes.clear();
        double start = elapsed_ms();
        run(telegrams[k].second, true);
        Writes seen = adapter.writes;
        for (auto& w : seen) w.second -= start;
        EXPECT_EQ(seen, expected[k].second) << telegrams[k].first;
    }
}

} // namespace
