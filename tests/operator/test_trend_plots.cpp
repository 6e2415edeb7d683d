#include "operator/trend_history.h"
#include "operator/trend_plots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

using namespace selvane;

namespace {

// Each value goes to the plot of its quantity and unit, titled and labelled
// as the operator reads it; a value without a unit is counted.
TEST(TrendPlotsTest, ValuesArePlottedByQuantityInAFixedOrder) {
    const struct {
        ValueUnit unit;
        const char* title;
        const char* label;
    } in_order[] = {
        {{"oC", Quantity::Temperature, "\u00b0C"}, "Temperature (\u00b0C)", "\u00b0C"},
        {{"rH", Quantity::Humidity, "%"}, "Humidity (%rH)", "%rH"},
        {{"Bar", Quantity::Pressure, "bar"}, "Pressure (bar)", "bar"},
        {{"mBar", Quantity::Pressure, "mbar"}, "Pressure (mbar)", "mbar"},
        {{"kg", Quantity::Weight, "kg"}, "Weight (kg)", "kg"},
        {{"AvSpeed", Quantity::WindSpeed, "m/s"}, "Wind speed (m/s)", "m/s"},
        {{"Dir", Quantity::WindDirection, "\u00b0"}, "Wind direction (\u00b0)", "\u00b0"},
        {{"mV(A0/GND)", Quantity::Voltage, "mV"}, "Voltage (mV)", "mV"},
        {{"mA(A2/GND)", Quantity::Current, "mA"}, "Current (mA)", "mA"},
        {{"Cnt", Quantity::Count, ""}, "Counts", "counts"},
    };
    std::vector<TrendPlotKey> keys;
    for (const auto& c : in_order) {
        const TrendPlotKey key = trend_plot_key(c.unit);
        EXPECT_EQ(trend_plot_title(key), c.title);
        EXPECT_EQ(trend_unit_label(key), c.label);
        keys.push_back(key);
    }
    // A raw count stays a count whatever its column is called.
    EXPECT_EQ(trend_plot_key({"mBar", Quantity::Pressure, ""}), keys.back());

    std::vector<TrendPlotKey> shuffled(keys.rbegin(), keys.rend());
    std::rotate(shuffled.begin(), shuffled.begin() + 4, shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), trend_plot_before);
    EXPECT_EQ(shuffled, keys);
}

// No two lines of a plot share a colour, a node keeps its colour in every
// plot, and the same bus gets the same colours in the next session.
TEST(TrendPlotsTest, EveryNodeKeepsItsOwnColour) {
    std::set<std::tuple<int, int, int>> seen;
    for (int slot = 0; slot < TREND_COLOUR_SLOTS; ++slot)
        for (int shade = 0; shade < 4; ++shade) {
            const TrendColour c = trend_colour(slot, shade);
            EXPECT_TRUE(seen.insert({c.r, c.g, c.b}).second) << slot << "/" << shade;
        }

    const TrendPlotKey celsius{Quantity::Temperature, "\u00b0C"};
    const TrendPlotKey humidity{Quantity::Humidity, "%"};
    auto session = [&](std::vector<int> order) {
        TrendHistory h;
        std::vector<TrendReading> cycle;
        for (int adr : order) {
            const char* fmt = "%.2f,%.2f,%.2f";
            cycle.push_back({adr, 0, "", celsius, fmt, 20});
            cycle.push_back({adr, 1, "", celsius, fmt, 21}); // a second temperature of the node
            cycle.push_back({adr, 2, "", humidity, fmt, 50});
        }
        h.add_cycle(0, cycle);
        return h;
    };
    const TrendHistory one = session({0x0300, 0x0100, 0x0200});
    const TrendHistory two = session({0x0100, 0x0200, 0x0300});
    auto colour = [](const TrendHistory& h, int adr, int column) {
        for (const TrendSeriesInfo& s : h.series())
            if (s.adr == adr && s.column == column) return s.colour;
        ADD_FAILURE() << adr;
        return TrendColour{};
    };
    for (int adr : {0x0100, 0x0200, 0x0300})
        for (int column : {0, 1, 2}) EXPECT_EQ(colour(one, adr, column), colour(two, adr, column));
    EXPECT_EQ(colour(one, 0x0100, 0), colour(one, 0x0100, 2)) << "the node's colour in each plot";
    EXPECT_NE(colour(one, 0x0100, 0), colour(one, 0x0100, 1)) << "two lines of a node in one plot";
    EXPECT_EQ(colour(one, 0x0100, 0), trend_colour(0, 0)) << "colours in the order of addresses";
}

} // namespace
