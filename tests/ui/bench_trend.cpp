// What one logging cycle costs the interface thread once the trend window
// holds a full day: 48 nodes with 4 values each, logged every 5 s for 24 h,
// then one more cycle added and drawn. Run by hand: build/tests/ui/bench_trend

#include "ui/trend_form.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using selvane::TrendReading;

constexpr int NODES = 48;
constexpr int VALUES = 4;
constexpr int64_t INTERVAL_MS = 5000;

std::vector<TrendReading> cycle_readings(int64_t n) {
    static const char* const units[VALUES] = {"\u00b0C", "%rH", "mbar", "counts"};
    std::vector<TrendReading> r;
    for (int node = 0; node < NODES; ++node)
        for (int c = 0; c < VALUES; ++c)
            r.push_back({0x100 + node, c, "[" + std::to_string(node) + "]", units[c],
                         20.0 + node + c + static_cast<double>(n % 720) / 100.0});
    return r;
}

void BM_AddCycleToAFullDay(benchmark::State& state) {
    selvane::ui::TTrendForm trend(nullptr);
    const int64_t day_cycles = 24 * 3600 * 1000 / INTERVAL_MS;
    int64_t n = 0;
    for (; n < day_cycles; ++n) trend.add_cycle(n * INTERVAL_MS, cycle_readings(n));
    trend.resize(1000, 800);
    trend.show();
    QApplication::processEvents();
    for (auto _ : state) {
        trend.add_cycle(n * INTERVAL_MS, cycle_readings(n));
        ++n;
    }
    state.counters["series"] = static_cast<double>(trend.history().series().size());
    state.counters["cycles kept"] = static_cast<double>(trend.history().cycles());
}
BENCHMARK(BM_AddCycleToAFullDay)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
