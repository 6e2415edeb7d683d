#include "operator/trend_plots.h"

#include <array>
#include <cmath>

namespace selvane {

namespace {

int quantity_rank(Quantity q) {
    switch (q) {
    case Quantity::Temperature: return 0;
    case Quantity::Humidity: return 1;
    case Quantity::Pressure: return 2;
    case Quantity::Weight: return 3;
    case Quantity::WindSpeed: return 4;
    case Quantity::WindDirection: return 5;
    case Quantity::Voltage: return 6;
    case Quantity::Current: return 7;
    case Quantity::Count: return 8;
    }
    return 9;
}

// Within a quantity the larger unit first; symbols not known here after
// them, alphabetically.
int symbol_rank(const std::string& symbol) {
    static const char* const known[] = {"bar", "mbar"};
    for (int i = 0; i < 2; ++i)
        if (symbol == known[i]) return i;
    return 2;
}

TrendColour from_hsv(double hue_deg, double s, double v) {
    const double c = v * s;
    const double h = std::fmod(hue_deg, 360.0) / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    const double m = v - c;
    auto byte = [m](double part) { return static_cast<uint8_t>(std::lround((part + m) * 255)); };
    return {byte(r), byte(g), byte(b)};
}

} // namespace

TrendPlotKey trend_plot_key(const ValueUnit& unit) {
    if (unit.symbol == nullptr || unit.symbol[0] == '\0') return {Quantity::Count, ""};
    return {unit.quantity, unit.symbol};
}

bool trend_plot_before(const TrendPlotKey& a, const TrendPlotKey& b) {
    const int qa = quantity_rank(a.quantity), qb = quantity_rank(b.quantity);
    if (qa != qb) return qa < qb;
    const int sa = symbol_rank(a.symbol), sb = symbol_rank(b.symbol);
    if (sa != sb) return sa < sb;
    return a.symbol < b.symbol;
}

std::string trend_unit_label(const TrendPlotKey& key) {
    if (key.quantity == Quantity::Count || key.symbol.empty()) return "counts";
    if (key.quantity == Quantity::Humidity && key.symbol == "%") return "%rH";
    return key.symbol;
}

std::string trend_plot_title(const TrendPlotKey& key) {
    if (key.quantity == Quantity::Count) return "Counts";
    const std::string title = quantity_title(key.quantity);
    if (key.symbol.empty()) return title;
    return title + " (" + trend_unit_label(key) + ")";
}

// Eight hues 45 degrees apart, taken so that the first nodes lie far apart
// on the wheel (0, 180, 90, 270 degrees...); the next eight turn 15 degrees
// on and are darker, the eight after 30 degrees and paler; the second 24
// slots take the hues half-way between, less saturated. The shades of a
// slot keep its hue.
TrendColour trend_colour(int slot, int shade) {
    slot = ((slot % TREND_COLOUR_SLOTS) + TREND_COLOUR_SLOTS) % TREND_COLOUR_SLOTS;
    static const int spread[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    struct Tone {
        double s, v;
    };
    static const Tone tones[3] = {{0.85, 0.85}, {0.9, 0.6}, {0.5, 0.95}};
    const int set = (slot % 24) / 8, second = slot / 24;
    const double hue = spread[slot % 8] * 45.0 + set * 15.0 + second * 7.5;
    const double s = tones[set].s * (second ? 0.7 : 1.0);
    const double v = tones[set].v;
    const std::array<Tone, 4> shades = {{{s, v}, {s * 0.45, 1.0}, {s, v * 0.55}, {s * 0.25, 0.7}}};
    const Tone& sh = shades[static_cast<size_t>(((shade % 4) + 4) % 4)];
    return from_hsv(hue, sh.s, sh.v);
}

} // namespace selvane
