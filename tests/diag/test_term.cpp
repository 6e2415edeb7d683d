#include "diag/term.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace selvane;

namespace {

class TermTest : public ::testing::Test {
  protected:
    TermTest() { term_start(); }
    ~TermTest() override { term_stop(); }

    // Drains the queue the way the main window does: pieces until a call returns 0.
    std::vector<std::string> drain(int max = 120) {
        std::vector<std::string> lines;
        char buf[128];
        while (term_getline(buf, max) > 0) lines.emplace_back(buf);
        return lines;
    }
};

TEST_F(TermTest, CarriageReturnsAreDroppedAndLinesComeOutOneByOne) {
    term_printf("A\r\nB\n");
    EXPECT_EQ(term_queue.term_lines, 2);
    EXPECT_EQ(term_queue.term_wr, 4);
    char buf[121];
    EXPECT_EQ(term_getline(buf, 120), 1);
    EXPECT_STREQ(buf, "A");
    EXPECT_EQ(term_getline(buf, 120), 1);
    EXPECT_STREQ(buf, "B");
    EXPECT_EQ(term_getline(buf, 120), 0);
    EXPECT_STREQ(buf, "");
}

TEST_F(TermTest, LongLineComesOutInPiecesOfMax) {
    term_printf("%s\n", std::string(300, 'x').c_str());
    char buf[121];
    EXPECT_EQ(term_getline(buf, 120), 120);
    EXPECT_EQ(term_getline(buf, 120), 120);
    EXPECT_EQ(term_queue.term_lines, 1); // the line count drops only with its newline
    EXPECT_EQ(term_getline(buf, 120), 60);
    EXPECT_EQ(term_queue.term_lines, 0);
}

TEST_F(TermTest, PartialMessageWaitsForItsNewline) {
    term_printf("Scan ");
    char buf[121];
    EXPECT_EQ(term_getline(buf, 120), 0);
    term_printf("done\n");
    EXPECT_EQ(drain(), std::vector<std::string>{"Scan done"});
}

TEST_F(TermTest, EmptyLineIsConsumedAndEndsTheDrain) {
    term_printf("one\n\ntwo\n");
    EXPECT_EQ(drain(), std::vector<std::string>{"one"});
    EXPECT_EQ(drain(), std::vector<std::string>{"two"});
}

TEST_F(TermTest, NothingBeforeTheEngineStarts) {
    term_printf("queued\n");
    term_stop();
    char buf[121] = "junk";
    EXPECT_EQ(term_getline(buf, 120), 0);
    EXPECT_STREQ(buf, "");
    term_start();
}

TEST_F(TermTest, OverlongMessageIsCutToTheFormatBuffer) {
    term_printf("%s\n", std::string(1000, 'y').c_str());
    // 351 characters fit; the newline was cut off with the rest.
    EXPECT_EQ(term_queue.term_lines, 0);
    EXPECT_EQ(term_queue.term_wr, TERM_FORMAT_SIZE - 1);
}

TEST_F(TermTest, FullRingDropsWholeOldestLinesAndKeepsTheCountRight) {
    // 200 numbered lines of 99 characters plus newline: twice what the ring holds.
    for (int i = 0; i < 200; ++i) term_printf("%04d%s\n", i, std::string(95, '.').c_str());
    int newlines = 0;
    for (int p = term_queue.term_rd; p != term_queue.term_wr; p = (p + 1) % TERM_RING_SIZE)
        newlines += term_queue.term_ring[p] == '\n';
    EXPECT_EQ(term_queue.term_lines, newlines);

    // Whole lines only, the newest ones, in order.
    auto lines = drain(127);
    ASSERT_FALSE(lines.empty());
    int first = 200 - static_cast<int>(lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        ASSERT_EQ(lines[k].size(), 99u) << k;
        EXPECT_EQ(std::stoi(lines[k].substr(0, 4)), first + static_cast<int>(k));
    }
}

TEST_F(TermTest, RingFullOfOneUnfinishedLineDropsItsOldestCharacters) {
    for (int i = 0; i < 40; ++i) term_printf("%s", std::string(300, 'a' + i % 26).c_str());
    term_printf("\n");
    EXPECT_EQ(term_queue.term_lines, 1);
    char buf[128];
    int total = 0, n;
    while ((n = term_getline(buf, 127)) > 0) total += n;
    EXPECT_EQ(total, TERM_RING_SIZE - 2); // the ring keeps one slot free; the newline took one
}

} // namespace
