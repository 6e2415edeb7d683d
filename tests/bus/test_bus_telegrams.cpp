#include "bus/bus_telegrams.h"

#include "bus_test.h"
#include "support/sim_bus_test.h"

#include <gtest/gtest.h>

#include <functional>

using namespace selvane;
using test::bytes_of;
using test::with_crc;
using Bytes = std::vector<uint8_t>;

namespace {

class TelegramWireTest : public test::ScriptedBusTest {};

struct WireCase {
    const char* name;
    std::function<int()> send;
    Bytes request; // as it travels, CRC included
    size_t slots;  // read slots after the request
    int result;    // on a bus where nobody answers
};

TEST_F(TelegramWireTest, RequestsTravelLowByteFirstWithTheirCrc) {
    uint8_t buf[8];
    const WireCase cases[] = {
        {"read kind 0", [&] { return bus_read(0x1234, 0, buf); }, with_crc({0, 0x34, 0x12}), 32,
         -1},
        {"read kind 6", [&] { return bus_read(-1, 6, buf); }, with_crc({6, 0xFF, 0xFF}), 80, -1},
        {"read kind 8", [&] { return bus_read(0x0100, 8, buf); }, with_crc({8, 0, 1}), 48, -1},
        {"trigger kind 1", [] { return bus_trigger(0, 1, -7, 10); }, with_crc({1, 0, 0}), 0, 0},
        {"trigger kind 5", [] { return bus_trigger(0x1234, 5, -7, 10); },
         with_crc({5, 0x34, 0x12, 7}), 0, 0},
        {"search", [] { return bus_search(0, 0x0100, -1); }, with_crc({2, 0, 0, 0, 1, 0xFF, 0xFF}),
         1, 1},
        {"read register", [] { return bus_read_reg(0x1234, 0x1082); },
         with_crc({4, 0x34, 0x12, 0x82, 0x10}), 24, -1},
        {"nop",
         [] {
             bus_nop(0x4321);
             return 0;
         },
         with_crc({7, 0x21, 0x43}), 0, 0},
    };
    for (const auto& c : cases) {
        adapter.sent.clear();
        EXPECT_EQ(c.send(), c.result) << c.name;
        EXPECT_EQ(bytes_of(adapter.sent, 0, c.request.size()), c.request) << c.name;
        EXPECT_EQ(adapter.sent.size(), 8 * c.request.size() + c.slots) << c.name;
        for (size_t i = 8 * c.request.size(); i < adapter.sent.size(); ++i)
            ASSERT_EQ(adapter.sent[i], 0xFE) << c.name << " slot " << i;
    }
}

TEST_F(TelegramWireTest, WriteIsFollowedByItsReadBack) {
    EXPECT_EQ(bus_write_reg(0x1234, 0x1041, 0x5A), -1); // nobody answers the read-back
    Bytes expected = with_crc({3, 0x34, 0x12, 0x41, 0x10, 0x5A});
    Bytes read_back = with_crc({4, 0x34, 0x12, 0x41, 0x10});
    expected.insert(expected.end(), read_back.begin(), read_back.end());
    EXPECT_EQ(bytes_of(adapter.sent, 0, expected.size()), expected);
    EXPECT_EQ(adapter.sent.size(), 8 * expected.size() + 24);
}

TEST_F(TelegramWireTest, UnansweredReadKeepsTheBytesItSaw) {
    uint8_t buf[4] = {1, 2, 3, 4};
    EXPECT_EQ(bus_read(0x0001, 8, buf), -1);
    EXPECT_EQ(Bytes(buf, buf + 4), Bytes(4, 0xFF));
}

TEST_F(TelegramWireTest, AnsweredReadChecksTheReplyCrc) {
    const size_t request = 5 * 8;
    answer_after(request, {0xD0, 0x84});
    uint8_t buf[2];
    EXPECT_EQ(bus_read(0x1234, 0, buf), 0);
    EXPECT_EQ(Bytes(buf, buf + 2), (Bytes{0xD0, 0x84}));
}

TEST_F(TelegramWireTest, RegisterReadBackDecidesTheWriteResult) {
    const size_t read_back_reply = (8 + 7) * 8;
    answer_after(read_back_reply, {0x5A});
    EXPECT_EQ(bus_write_reg(0x1234, 0x1041, 0x5A), 0);
    adapter.sent.clear();
    answer_after(read_back_reply, {0x5B});
    EXPECT_EQ(bus_write_reg(0x1234, 0x1041, 0x5A), -2);
    adapter.sent.clear();
    answer_after(7 * 8, {0x42});
    EXPECT_EQ(bus_read_reg(0x1234, 0x1041), 0x42);
}

TEST_F(TelegramWireTest, ReadBackWithBrokenCrcFailsEvenIfTheValueIsRight) {
    const size_t reply = (8 + 7) * 8;
    answer_after(reply, {0x5A});
    auto good = adapter.echo;
    // Flip the last CRC bit the node sends.
    adapter.echo = [good, last = reply + 23](size_t i, uint8_t sent) {
        int e = good(i, sent);
        return i == last ? (e > 0xF8 ? 0xF0 : 0xFE) : e;
    };
    EXPECT_EQ(bus_write_reg(0x1234, 0x1041, 0x5A), -1);
}

using TelegramDeathTest = TelegramWireTest;

TEST_F(TelegramDeathTest, WrongKindIsAStandardAssertion) {
    uint8_t buf[8];
    EXPECT_DEATH(bus_read(0, 4, buf), "typ==0 \\|\\| typ==6 \\|\\| typ==8");
    EXPECT_DEATH(bus_trigger(0, 2, 0, 0), "typ==1 \\|\\| typ==5");
}

class TelegramTimingTest : public test::SimBusTest {
  protected:
    // Virtual milliseconds at each recorded RTS/DTR change.
    std::vector<std::tuple<double, sim::ModemLine, bool>> changes() {
        std::vector<std::tuple<double, sim::ModemLine, bool>> out;
        for (const auto& c : driver->line_changes())
            out.emplace_back(std::chrono::duration<double, std::milli>(c.at).count(), c.line,
                             c.asserted);
        return out;
    }
    static constexpr double CHAR_MS = 10.0 / 9.6;
};

TEST_F(TelegramTimingTest, TriggerPulsesRtsAndDtrForTheDuration) {
    start();
    EXPECT_EQ(bus_trigger(0, 1, 0, 400), 0);
    const double pulse = 50 + 40 * CHAR_MS + 2; // pause, five bytes, pause
    auto c = changes();
    ASSERT_EQ(c.size(), 4u);
    using L = sim::ModemLine;
    EXPECT_EQ(std::get<1>(c[0]), L::Rts);
    EXPECT_EQ(std::get<1>(c[1]), L::Dtr);
    EXPECT_TRUE(std::get<2>(c[0]) && std::get<2>(c[1]));
    EXPECT_EQ(std::get<1>(c[2]), L::Rts);
    EXPECT_EQ(std::get<1>(c[3]), L::Dtr);
    EXPECT_FALSE(std::get<2>(c[2]) || std::get<2>(c[3]));
    EXPECT_NEAR(std::get<0>(c[0]), pulse, 0.01);
    EXPECT_NEAR(std::get<0>(c[2]), pulse + 400, 0.01);
    EXPECT_NEAR(elapsed_ms(), pulse + 402, 0.01);
}

TEST_F(TelegramTimingTest, FirstRegisterOfABlockGetsTheProgrammingPulse) {
    sim::SimBusConfig config;
    config.nodes = {node(0x1234)};
    start(config);
    const double write = 64 * CHAR_MS, read_back = (56 + 24) * CHAR_MS;

    EXPECT_EQ(bus_write_reg(0x1234, 0x1041, 0x33), 0);
    EXPECT_TRUE(changes().empty());
    EXPECT_NEAR(elapsed_ms(), write + 1 + read_back, 0.01);

    double start_ms = elapsed_ms();
    EXPECT_EQ(bus_write_reg(0x1234, 0x1040, 0x44), 0);
    auto c = changes();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(std::get<1>(c[0]), sim::ModemLine::Rts);
    EXPECT_NEAR(std::get<0>(c[0]) - start_ms, write + 2, 0.01);
    EXPECT_NEAR(std::get<0>(c[1]) - std::get<0>(c[0]), 30, 0.01);
    EXPECT_NEAR(elapsed_ms() - start_ms, write + 34 + read_back, 0.01);
}

TEST_F(TelegramTimingTest, MeasurementReplyFollowsTheTwentyMillisecondPause) {
    sim::SimBusConfig config;
    auto n = node(0x0042);
    n.raw = {{0xD0, 0x84}};
    config.nodes = {n};
    start(config);
    uint8_t buf[2];
    EXPECT_EQ(bus_read(0x0042, 0, buf), 0);
    EXPECT_EQ(Bytes(buf, buf + 2), (Bytes{0xD0, 0x84}));
    EXPECT_NEAR(elapsed_ms(), (40 + 32) * CHAR_MS + 20, 0.01);
}

} // namespace
