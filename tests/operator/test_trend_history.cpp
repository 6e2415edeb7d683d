#include "engine/conversion/convert_measurement.h"
#include "engine/node_reading.h"
#include "engine/node_table.h"
#include "operator/trend_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace selvane;

namespace {

const TrendPlotKey CELSIUS{Quantity::Temperature, "\u00b0C"};
const TrendPlotKey HUMIDITY{Quantity::Humidity, "%"};
const TrendPlotKey KG{Quantity::Weight, "kg"};

TrendReading reading(int adr, int column, const TrendPlotKey& plot, double value) {
    return {adr, column, "[" + std::to_string(adr) + "]", plot, "%.2f,%.2f", value};
}

constexpr double NONE = std::nan("");
constexpr int64_t S = 1000; // one second in ms

// The readings come from the cycle's readings: every value of every node of
// a type with values, NaN where the cycle has no value (a node it did not
// reach or that did not answer, a value the sensor could not measure), so
// that the plot leaves a gap instead of drawing a sentinel.
TEST(TrendReadingsTest, EveryValueOfEveryKnownNodeWithItsUnit) {
    bk_bustarn_reset();
    bk_bustarn.anz_knoten = 4;
    NodeRecord* n = bk_bustarn.knoten;
    const auto measure = [&](int i, int adr, int typ, std::vector<uint8_t> raw) {
        n[i].adr = adr;
        n[i].typ = typ;
        std::copy(raw.begin(), raw.end(), n[i].raw);
        n[i].reading = convert_measurement({typ, adr, i, n[i].raw, n[i].coeff, 0});
        return node_reading(n[i], i);
    };
    std::strcpy(n[0].user_descr, "Keller");
    std::vector<NodeReading> cycle = {
        measure(0, 0x0102, 0x0400, {0x90, 0x65, 0xFF, 0xFF}), // humidity failed
        measure(1, 0x0101, 0x0100, {0xD0, 0x84}),
        measure(3, 0x0103, 0x0100, {0xD0, 0x84}),
    };
    cycle[1].stale = true; // did not answer: its earlier reading is no value of this cycle
    n[2].adr = 0x0042;
    n[2].typ = 0xFFFF; // no values

    const std::vector<TrendReading> r = trend_readings({cycle[0], cycle[1]});

    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].label, "[0102] Keller oC");
    EXPECT_EQ(r[0].plot, CELSIUS);
    EXPECT_STREQ(r[0].value_fmt, "%.04f,%.02f");
    EXPECT_NEAR(r[0].value, 22.8631, 1e-4);
    EXPECT_EQ(r[1].label, "[0102] Keller rH");
    EXPECT_EQ(r[1].plot, HUMIDITY);
    EXPECT_STREQ(r[1].value_fmt, "%.04f,%.02f");
    EXPECT_TRUE(std::isnan(r[1].value)) << "a sensor error must not show as a value";
    EXPECT_EQ(r[2].label, "[0101]");
    EXPECT_EQ(r[2].column, 0);
    EXPECT_TRUE(std::isnan(r[2].value)) << "an old reading must not show as new";
    EXPECT_EQ(r[3].label, "[0103]");
    EXPECT_TRUE(std::isnan(r[3].value)) << "a node the cycle did not reach has no value";
    bk_bustarn_reset();
}

// Plots come in their fixed order whatever order the values first came in,
// each with its series in the order they appeared; a series that a later
// cycle does not mention reads NaN there.
TEST(TrendHistoryTest, SeriesGroupByPlotAndMissingReadingsAreGaps) {
    TrendHistory h;
    h.add_cycle(0, {reading(1, 0, HUMIDITY, 40), reading(1, 1, CELSIUS, 20)});
    h.add_cycle(5 * S, {reading(2, 0, CELSIUS, 7), reading(1, 1, CELSIUS, 21)});
    ASSERT_EQ(h.series().size(), 3u);
    const std::vector<TrendGroup> groups = h.groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].plot, CELSIUS);
    EXPECT_EQ(groups[0].series, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(groups[1].plot, HUMIDITY);
    EXPECT_TRUE(std::isnan(h.value(0, 1))); // humidity missing from the second cycle
    EXPECT_TRUE(std::isnan(h.value(2, 0))); // node 2 was not there in the first
    EXPECT_EQ(h.value(2, 1), 7);
}

// A failed cycle, or a stop of the logger, breaks the line: no segment
// reaches across missing data.
TEST(TrendHistoryTest, FailedCyclesAndStopsSplitTheLine) {
    TrendHistory h;
    const double values[] = {1, 2, NONE, 4, 5, NONE, NONE, 8};
    int64_t t = 0;
    for (double v : values) h.add_cycle(t += 5 * S, {reading(1, 0, KG, v)});
    h.add_gap();
    h.add_cycle(t += 5 * S, {reading(1, 0, KG, 9)});

    const std::vector<TrendSegment> segs = h.segments(0, 1000);
    ASSERT_EQ(segs.size(), 4u);
    const std::vector<std::vector<double>> expected = {{1, 2}, {4, 5}, {8}, {9}};
    for (size_t i = 0; i < segs.size(); ++i) {
        std::vector<double> got;
        for (const TrendPoint& p : segs[i]) got.push_back(p.value);
        EXPECT_EQ(got, expected[i]) << "segment " << i;
    }
    EXPECT_EQ(segs[1].front().time_ms, 20 * S);
}

// Values of one series as its segments hold them.
std::vector<std::vector<double>> values_of(const std::vector<TrendSegment>& segs) {
    std::vector<std::vector<double>> out;
    for (const TrendSegment& seg : segs) {
        out.emplace_back();
        for (const TrendPoint& p : seg) out.back().push_back(p.value);
    }
    return out;
}

// A thinned point stands for the cycles of its stretch (here 10): a gap
// that long shows, with the values next to it kept; a shorter one is
// bridged, unless the logger stopped there. The first and newest stay.
TEST(TrendHistoryTest, ThinnedLinesShowTheGapsAsLongAsAPoint) {
    struct Case {
        const char* what;
        int gap_from, gap_to; // cycles without a value, from..to-1
        bool stop;            // the logger stopped in the gap
        size_t pieces;
    };
    const Case cases[] = {
        {"one failed cycle", 500, 501, false, 1},
        {"a point's stretch", 500, 510, false, 2},
        {"one failed cycle with a stop", 500, 501, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrendHistory h;
        for (int i = 0; i < 1000; ++i) {
            const bool gap = i >= c.gap_from && i < c.gap_to;
            if (gap && c.stop && i == c.gap_from) h.add_gap();
            h.add_cycle(i * 5 * S, {reading(1, 0, KG, gap ? NONE : i)});
        }
        const auto segs = values_of(h.segments(0, 100));
        ASSERT_EQ(segs.size(), c.pieces);
        size_t points = 0;
        for (const auto& seg : segs) points += seg.size();
        EXPECT_LE(points, 104u);
        EXPECT_EQ(segs.front().front(), 0);
        EXPECT_EQ(segs.back().back(), 999);
        if (c.pieces == 2) {
            EXPECT_EQ(segs[0].back(), c.gap_from - 1);
            EXPECT_EQ(segs[1].front(), c.gap_to);
        }
    }
}

// A node that fails every tenth cycle, seen from a day down to a few
// minutes: the points stay about as many as asked for, and once a point is
// one cycle every failure is a gap. The stretch before the first time shown
// and after the last one each add a cycle at most.
TEST(TrendHistoryTest, AFlakyNodeCostsThePointsShown) {
    TrendHistory h;
    const int cycles = 24 * 720;
    for (int i = 0; i < cycles; ++i)
        h.add_cycle(i * 5 * S, {reading(1, 0, KG, i % 10 == 3 ? NONE : i)});
    for (int64_t minutes : {24 * 60, 60, 20}) {
        SCOPED_TRACE(minutes);
        const int64_t to = (cycles - 1) * 5 * S;
        const auto segs = h.segments(0, to - minutes * 60 * S, to, 250);
        size_t points = 0;
        for (const TrendSegment& seg : segs) points += seg.size();
        EXPECT_LE(points, 3 * 250u);
        if (minutes == 20) {
            EXPECT_EQ(segs.size(), 25u); // 24 failures among the 242 cycles
        } else if (minutes == 24 * 60) {
            EXPECT_EQ(segs.size(), 1u);
        }
    }
}

// A line without gaps is thinned to the same cycles as one with gaps, so
// both stay put while the window slides on.
TEST(TrendHistoryTest, ThinningPicksTheSameCyclesWithAndWithoutGaps) {
    TrendHistory h(std::chrono::seconds(1000), 5); // keeps the last 201 of 250 cycles
    const auto in_gap = [](int i) { return i >= 180 && i < 220; };
    for (int i = 0; i < 250; ++i)
        h.add_cycle(i * 5 * S, {reading(1, 0, KG, i), reading(2, 0, KG, in_gap(i) ? NONE : i)});
    for (size_t max_points : {7u, 20u, 1000u}) {
        SCOPED_TRACE(max_points);
        const std::vector<TrendSegment> plain = h.segments(0, max_points);
        const std::vector<TrendSegment> gapped = h.segments(1, max_points);
        ASSERT_EQ(plain.size(), 1u);
        ASSERT_EQ(gapped.size(), 2u);
        // Apart from the gap and its edges, the same cycles.
        auto values = [](const std::vector<TrendSegment>& segs) {
            std::vector<double> out;
            for (const TrendSegment& seg : segs)
                for (const TrendPoint& p : seg)
                    if (p.value < 179 || p.value > 220) out.push_back(p.value);
            return out;
        };
        EXPECT_EQ(values(plain), values(gapped));
        EXPECT_EQ(plain[0].front().value, 49);
        EXPECT_EQ(plain[0].back().value, 249);
        EXPECT_EQ(gapped[0].back().value, 179);
        EXPECT_EQ(gapped[1].front().value, 220);
    }
}

// Only the last window of hours is kept, and however long the logger runs
// (or however fast cycles come) the rings never grow.
TEST(TrendHistoryTest, KeepsTheLastWindowInRingsOfFixedSize) {
    TrendHistory h(std::chrono::hours(1), 5);
    const size_t capacity = h.capacity();
    EXPECT_EQ(capacity, 722u);
    for (int i = 0; i <= 3 * 720; ++i) h.add_cycle(i * 5 * S, {reading(1, 0, KG, i)});
    EXPECT_EQ(h.time_ms(h.cycles() - 1), 3 * 3600 * S);
    EXPECT_EQ(h.time_ms(0), 2 * 3600 * S);
    EXPECT_EQ(h.value(0, 0), 2 * 720);

    // Cycles a second apart fill the ring before the hour is over.
    for (int i = 0; i < 5000; ++i) h.add_cycle(4 * 3600 * S + i * S, {reading(1, 0, KG, 1)});
    EXPECT_EQ(h.cycles(), capacity);
    EXPECT_EQ(h.capacity(), capacity);
}

// A shorter window drops what falls outside it; a longer one keeps all and
// grows its rings.
TEST(TrendHistoryTest, ChangingTheWindowKeepsTheNewestCycles) {
    TrendHistory h(std::chrono::hours(2), 5);
    for (int i = 0; i < 1440; ++i)
        h.add_cycle(i * 5 * S, {reading(1, 0, KG, i % 7 == 0 ? NONE : i)});
    h.set_window(std::chrono::hours(1));
    EXPECT_EQ(h.cycles(), 721u);
    EXPECT_EQ(h.time_ms(0), 719 * 5 * S);
    EXPECT_EQ(h.value(0, 1), 720);
    const size_t pieces = h.segments(0, 100000).size();
    EXPECT_EQ(pieces, 104u); // a gap every 7th cycle, after the shift too

    h.set_window(std::chrono::hours(3));
    EXPECT_EQ(h.capacity(), 3 * 720u + 2);
    for (int i = 1440; i < 3000; ++i) h.add_cycle(i * 5 * S, {reading(1, 0, KG, i)});
    EXPECT_EQ(h.time_ms(0), (2999 - 2160) * 5 * S);
}

} // namespace
