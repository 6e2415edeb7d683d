#pragma once

// How the trend sorts values into plots and tells its lines apart: one plot
// per quantity and unit, always in the same order, and one colour per node
// that stays the same in every plot and every session on the same bus.

#include "engine/reading.h"

#include <cstdint>
#include <string>

namespace selvane {

// The plot a value belongs to.
struct TrendPlotKey {
    Quantity quantity = Quantity::Count;
    std::string symbol; // the reading's unit symbol, UTF-8; empty for counts

    bool operator==(const TrendPlotKey&) const = default;
};

// The plot of a value as its reading names it: a value without a symbol is
// counted, whatever its quantity says.
TrendPlotKey trend_plot_key(const ValueUnit& unit);

// The fixed order of the plots: temperature, humidity, pressure (bar before
// mbar), weight, wind speed, wind direction, voltage, current, counts.
bool trend_plot_before(const TrendPlotKey& a, const TrendPlotKey& b);

// The unit as the value axis shows it: "°C", "%rH", "bar", "mbar", "kg",
// "m/s", "°", "mV", "mA", "counts" (UTF-8).
std::string trend_unit_label(const TrendPlotKey& key);

// The plot's title: "Temperature (°C)", "Humidity (%rH)", "Counts".
std::string trend_plot_title(const TrendPlotKey& key);

struct TrendColour {
    uint8_t r, g, b;
    bool operator==(const TrendColour&) const = default;
};

// The colours a node can have; a bus holds at most this many nodes.
constexpr int TREND_COLOUR_SLOTS = 48;

// The colour of a node's line. slot is the node's place among the nodes the
// trend has seen (see TrendHistory), shade the line's place among the node's
// own lines in the same plot: shade 0 is the node's colour in every plot,
// further shades are lighter and darker forms of it. No two (slot, shade)
// pairs below TREND_COLOUR_SLOTS and 4 give the same colour.
TrendColour trend_colour(int slot, int shade);

} // namespace selvane
