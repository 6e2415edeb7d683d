// What one bus bit costs through the usb backend against the emulated chip:
// the link's receive preparation, the character written and its echo awaited,
// all through libftdi1, libusb and usbfs requests answered by umockdev. The
// chip answers at once, so this is the host side's own cost; a real FT232R
// adds the character time (1.04 ms at 9600 baud) and up to its latency timer.
//
//   umockdev-wrapper build/tests/link/usb/bench_usb

#include "bus/bus_bits.h"
#include "emulated_ftdi_chip.h"
#include "link/ftdi_link.h"
#include "link/usb_ftdi_driver.h"

#include <benchmark/benchmark.h>

using namespace selvane;

static void BM_BitExchange(benchmark::State& state) {
    test::FtdiTestbed testbed;
    if (!test::in_umockdev()) {
        state.SkipWithError("run under umockdev-wrapper");
        return;
    }
    test::EmulatedFtdiChip& chip = testbed.add_chip("Seriell-ZX");
    {
        UsbFtdiDriver driver(std::chrono::milliseconds(1));
        VirtualClock time;
        set_clock(&time);
        ftdi_set_port(&driver);
        if (ftdi_open() != 0) {
            state.SkipWithError("the emulated adapter did not open");
        } else {
            int before = chip.bulk_transfers();
            for (auto _ : state) benchmark::DoNotOptimize(bus_bit(1));
            state.counters["bulk_transfers_per_bit"] =
                static_cast<double>(chip.bulk_transfers() - before) / state.iterations();
            ftdi_close();
        }
        ftdi_link_reset();
        ftdi_set_port(nullptr);
        set_clock(nullptr);
    }
}
BENCHMARK(BM_BitExchange)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
