// What one logging cycle costs the interface thread once the trend window
// holds three days: 48 nodes with 4 values each, logged every 5 s for 72 h,
// one node failing every tenth cycle or so, one stop of the logger in the
// window; then more cycles added, drawn and painted (on the offscreen
// platform, into an image). Also the window's memory, and whether it stays
// flat over 10,000 further cycles. Run by hand: build/tests/ui/bench_trend

#include "ui/trend_form.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using selvane::Quantity;
using selvane::TrendPlotKey;
using selvane::TrendReading;

constexpr int NODES = 48;
constexpr int VALUES = 4;
constexpr int64_t INTERVAL_MS = 5000;
constexpr int HOURS = 72;
constexpr int64_t FULL = HOURS * 3600 * 1000 / INTERVAL_MS;
constexpr int FLAKY_NODE = 7;

double rss_mib() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The bytes the program holds on its heap, whatever the pages the heap keeps.
double heap_mib() {
    return static_cast<double>(mallinfo2().uordblks) / 1048576.0;
}

// The readings of one cycle, made once and given new values each cycle.
class Bus {
  public:
    Bus() {
        const TrendPlotKey plots[VALUES] = {{Quantity::Temperature, "\u00b0C"},
                                            {Quantity::Humidity, "%"},
                                            {Quantity::Pressure, "mbar"},
                                            {Quantity::Count, ""}};
        for (int node = 0; node < NODES; ++node)
            for (int c = 0; c < VALUES; ++c)
                readings_.push_back({0x100 + node, c, "[" + std::to_string(0x100 + node) + "] node",
                                     plots[c], "%.2f,%.2f,%.2f,%.2f", 0});
    }

    const std::vector<TrendReading>& cycle(int64_t n) {
        // About one cycle in ten fails for the flaky node, not in a pattern.
        const bool failed = (static_cast<uint64_t>(n) * 2654435761u >> 7) % 10 == 0;
        for (TrendReading& r : readings_) {
            const int node = r.adr - 0x100;
            r.value = node == FLAKY_NODE && failed
                          ? std::nan("")
                          : 20.0 + node + r.column * 30 + std::sin(static_cast<double>(n) / 500.0);
        }
        return readings_;
    }

  private:
    std::vector<TrendReading> readings_;
};

struct Window {
    Bus bus;
    std::unique_ptr<selvane::ui::TTrendForm> trend;
    int64_t n = 0;     // cycles so far
    int64_t time = 0;  // of the next cycle
    double before = 0; // MiB before the window
    double filled = 0; // MiB once it holds three days

    Window() {
        before = rss_mib();
        trend = std::make_unique<selvane::ui::TTrendForm>(nullptr);
        auto* hours = trend->findChild<QLineEdit*>("EditHours");
        hours->setText(QString::number(HOURS));
        emit hours->editingFinished();
        for (; n < FULL; ++n) {
            if (n == FULL / 2) { // the logger stopped for 20 minutes
                trend->add_gap();
                time += 20 * 60 * 1000;
            }
            trend->add_cycle(time, bus.cycle(n));
            time += INTERVAL_MS;
        }
        trend->resize(1000, 800);
        trend->show();
        QApplication::processEvents();
        trend->redraw(true);
        QApplication::processEvents();
        filled = rss_mib();
    }

    // A cycle added and drawn, the charts laid out for it; not yet painted.
    void next_cycle() {
        trend->add_cycle(time, bus.cycle(n++));
        time += INTERVAL_MS;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    void paint(QImage& into) { trend->render(&into); }
};

std::unique_ptr<Window> window; // made by the first benchmark, gone with the application

Window& full_window() {
    if (!window) {
        window = std::make_unique<Window>();
        qAddPostRoutine([] { window.reset(); });
    }
    return *window;
}

void BM_AddCycleAndRedraw(benchmark::State& state) {
    Window& w = full_window();
    for (auto _ : state) w.next_cycle();
    state.counters["series"] = static_cast<double>(w.trend->history().series().size());
    state.counters["cycles kept"] = static_cast<double>(w.trend->history().cycles());
}
BENCHMARK(BM_AddCycleAndRedraw)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_Paint(benchmark::State& state) {
    Window& w = full_window();
    QImage image(w.trend->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        w.next_cycle();
        state.ResumeTiming();
        w.paint(image);
    }
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond)->Iterations(100);

// Memory of the window holding three days, and what 10,000 more cycles
// (drawn, every tenth painted) add to it: to the pages the process holds,
// and to what it holds on the heap (the pages can grow with the heap's
// fragments while nothing is kept).
void BM_MemoryOver10000Cycles(benchmark::State& state) {
    Window& w = full_window();
    QImage image(w.trend->size(), QImage::Format_ARGB32_Premultiplied);
    const double start = rss_mib();
    const double heap = heap_mib();
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) {
            w.next_cycle();
            if (i % 10 == 0) w.paint(image);
        }
    state.counters["window MiB"] = w.filled - w.before;
    state.counters["growth MiB"] = rss_mib() - start;
    state.counters["heap growth MiB"] = heap_mib() - heap;
}
BENCHMARK(BM_MemoryOver10000Cycles)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
