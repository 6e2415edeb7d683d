// How fast the bus runs through the usb backend against an emulated FT232R
// that keeps a real chip's time (latency timer 2 ms, 9600 baud), bit by bit
// and with telegram batching, as ratios to the wire model: every character
// takes its 10 bit times and nothing else is lost but the pauses the
// telegrams and jobs ask for. The wire model is the simulated adapter's own
// time for the same work. All times are virtual: they are the emulated
// chip's and the telegrams' time, not what umockdev costs this machine.
//
//   umockdev-wrapper build/tests/link/usb/bench_usb --benchmark_filter=Speed
//   (scripts/bench-bus prints the table)

#include "app/cli/cli_commands.h"
#include "app/cli/cli_jobs.h"
#include "bus/bus_bits.h"
#include "bus/bus_burst.h"
#include "emulated_ftdi_chip.h"
#include "engine/engine.h"
#include "engine/node_table.h"
#include "link/ftdi_link.h"
#include "link/usb_ftdi_driver.h"
#include "sim/sim_driver.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <sstream>

using namespace selvane;

namespace {

// A full bus: 48 nodes of the catalogue's types, spread over the addresses.
sim::SimBusConfig full_bus(int nodes) {
    const uint16_t types[] = {0x0100, 0x0101, 0x0200, 0x0300, 0x0400, 0x0500,
                              0x0600, 0x0700, 0x0800, 0x0900, 0x0A00, 0x0B00};
    sim::SimBusConfig bus;
    for (int i = 0; i < nodes; ++i) {
        sim::SimNodeConfig n;
        n.adr = static_cast<uint16_t>(0x0101 + i * 0x0155);
        n.type = types[i % std::size(types)];
        n.pos = static_cast<int16_t>(i + 1);
        n.descr = "Node " + std::to_string(i + 1);
        bus.nodes.push_back(n);
    }
    return bus;
}

struct Run {
    double seconds = 0; // virtual
    uint64_t chars = 0; // written to the bus
    bool ok = false;
};

// "Scan all..." then "Measure all ..." on the engine, as the operator runs them.
Run scan_and_measure_all(Clock& time) {
    std::atomic<uint64_t> chars{0};
    bus_set_trace([&chars](uint8_t, int) { chars.fetch_add(1, std::memory_order_relaxed); });
    bk_bustarn_reset();
    Run run;
    auto start = time.elapsed();
    if (bk_start() == 0) {
        std::ostringstream out;
        cli::CliJobRunner jobs(out);
        run.ok = true;
        for (const char* line : {"scan", "measure all"}) {
            std::string error;
            auto command = cli::parse_command(line, error);
            run.ok = run.ok && command && cli::run_command(*command, out, jobs);
        }
        bk_stop();
    }
    run.seconds = std::chrono::duration<double>(time.elapsed() - start).count();
    run.chars = chars.load();
    bus_set_trace(nullptr);
    bk_bustarn_reset();
    return run;
}

// The same work on the simulated adapter, in virtual time: the wire model.
Run wire_model(int nodes, bool burst) {
    VirtualClock time;
    set_clock(&time);
    sim::SimDriver driver(full_bus(nodes));
    ftdi_set_port(&driver);
    bus_set_burst(burst);
    Run run = scan_and_measure_all(time);
    bus_set_burst(false);
    ftdi_link_reset();
    ftdi_set_port(nullptr);
    set_clock(nullptr);
    return run;
}

void report(benchmark::State& state, const Run& usb, const Run& wire, int transfers) {
    double char_s = sim::SIM_CHAR_TIME.count() * 1e-9;
    state.counters["bits"] = static_cast<double>(usb.chars);
    state.counters["pauses_s"] = wire.seconds - wire.chars * char_s;
    state.counters["wire_s"] = wire.seconds;
    state.counters["usb_s"] = usb.seconds;
    state.counters["ratio"] = usb.seconds / wire.seconds;
    state.counters["transfers_per_bit"] = static_cast<double>(transfers) / usb.chars;
}

// The workload through the usb backend; args: batching (0/1), nodes.
void BM_SpeedScanMeasureAll(benchmark::State& state) {
    bool burst = state.range(0) != 0;
    int nodes = static_cast<int>(state.range(1));
    test::FtdiTestbed testbed;
    if (!test::in_umockdev()) {
        state.SkipWithError("run under umockdev-wrapper");
        return;
    }
    Run wire = wire_model(nodes, false);
    test::EmulatedFtdiChip& chip = testbed.add_chip("Seriell-ZX", full_bus(nodes));
    VirtualClock time;
    {
        UsbFtdiDriver driver; // the pause between polls the program uses
        set_clock(&time);
        chip.keep_time(test::ChipTiming{.clock = &time});
        ftdi_set_port(&driver);
        bus_set_burst(burst);
        Run usb;
        int before = chip.bulk_transfers();
        for (auto _ : state) usb = scan_and_measure_all(time);
        if (!usb.ok) state.SkipWithError("the workload failed");
        report(state, usb, wire, chip.bulk_transfers() - before);
        bus_set_burst(false);
        ftdi_link_reset();
        ftdi_set_port(nullptr);
        set_clock(nullptr);
    }
}
BENCHMARK(BM_SpeedScanMeasureAll)
    ->ArgsProduct({{0, 1}, {48}})
    ->ArgNames({"burst", "nodes"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// One bit exchange, bit by bit, and 80 read slots of the idle sequence, which
// batching sends in one write; args: batching (0/1). The ratio is to the
// character time.
void BM_SpeedPerBit(benchmark::State& state) {
    bool burst = state.range(0) != 0;
    test::FtdiTestbed testbed;
    if (!test::in_umockdev()) {
        state.SkipWithError("run under umockdev-wrapper");
        return;
    }
    test::EmulatedFtdiChip& chip = testbed.add_chip("Seriell-ZX");
    VirtualClock time;
    {
        UsbFtdiDriver driver;
        set_clock(&time);
        chip.keep_time(test::ChipTiming{.clock = &time});
        ftdi_set_port(&driver);
        if (ftdi_open() != 0) {
            state.SkipWithError("the emulated adapter did not open");
        } else {
            bus_set_burst(burst);
            auto start = time.elapsed();
            int before = chip.bulk_transfers();
            for (auto _ : state) benchmark::DoNotOptimize(bus_reset());
            double bits = 80.0 * state.iterations();
            double per_bit = std::chrono::duration<double>(time.elapsed() - start).count() / bits;
            state.counters["virtual_ms_per_bit"] = per_bit * 1e3;
            state.counters["ratio"] = per_bit / (sim::SIM_CHAR_TIME.count() * 1e-9);
            state.counters["transfers_per_bit"] = (chip.bulk_transfers() - before) / bits;
            bus_set_burst(false);
            ftdi_close();
        }
        ftdi_link_reset();
        ftdi_set_port(nullptr);
        set_clock(nullptr);
    }
}
BENCHMARK(BM_SpeedPerBit)->Arg(0)->Arg(1)->ArgName("burst")->Iterations(25);

// The host's processor time per bit exchange on the simulated adapter in
// virtual time (the idle sequence, 80 bits); args: batching (0/1).
void BM_SpeedSimCpuPerBit(benchmark::State& state) {
    VirtualClock time;
    set_clock(&time);
    sim::SimDriver driver;
    ftdi_set_port(&driver);
    if (ftdi_open() != 0) {
        state.SkipWithError("the simulated adapter did not open");
    } else {
        bus_set_burst(state.range(0) != 0);
        for (auto _ : state) benchmark::DoNotOptimize(bus_reset());
        state.counters["cpu_per_bit"] = benchmark::Counter(
            80.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        bus_set_burst(false);
        ftdi_close();
    }
    ftdi_link_reset();
    ftdi_set_port(nullptr);
    set_clock(nullptr);
}
BENCHMARK(BM_SpeedSimCpuPerBit)->Arg(0)->Arg(1)->ArgName("burst")->Unit(benchmark::kMicrosecond);

} // namespace
