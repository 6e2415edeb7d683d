#include "cli_run.h"

#include "bus/bus_bits.h"
#include "link/clock.h"

#include <atomic>
#include <csignal>
#include <fstream>

namespace selvane::test {
namespace {

using cli::EXIT_COMMAND_FAILED;
using cli::EXIT_OK;

class UnattendedLogTest : public CliRunTest {
  protected:
    ~UnattendedLogTest() override { bus_set_trace(nullptr); }

    // Raises sig once, at the first bus exchange after at_ms of (virtual) time,
    // in the middle of a cycle's measurement.
    void signal_at(int sig, int64_t at_ms) {
        raised = false;
        bus_set_trace([this, sig, at_ms](uint8_t, int) {
            if (raised || clock().elapsed() < std::chrono::milliseconds(at_ms)) return;
            raised = true;
            std::raise(sig);
        });
    }

    std::vector<std::string> csv_values() {
        std::ifstream in(path("x.csv"), std::ios::binary);
        std::vector<std::string> values;
        std::string line;
        std::getline(in, line); // the header
        while (std::getline(in, line)) values.push_back(line.substr(19));
        return values;
    }

    std::atomic<bool> raised{false};
};

TEST_F(UnattendedLogTest, StopSignalLetsTheCycleEndAndExitsCleanly) {
    for (int sig : {SIGINT, SIGTERM}) {
        write("bus.json", R"({"nodes": [{"adr": "1234", "type": "0100", "raw": "D0 84"}]})");
        std::filesystem::remove(path("x.csv"));
        signal_at(sig, 12000);
        auto r = run({"-e", "scan", "-e", "log " + path("x.csv") + " 5 0", "-e", "nodes"});
        EXPECT_EQ(r.status, EXIT_OK) << sig << r.err;
        EXPECT_EQ(r.out.find("CANCEL"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("nodes:"), std::string::npos); // the run stops after the logger
        // Two or three cycles fall before 12 s, as the start falls in the interval.
        const auto values = csv_values();
        ASSERT_GE(values.size(), 2u);
        EXPECT_EQ(values, std::vector<std::string>(values.size(), ";9,6314\r"));
        EXPECT_NE(r.out.find(" 5 0: " + std::to_string(values.size()) + " lines, stopped\n"),
                  std::string::npos)
            << r.out;
    }
}

// The adapter is unplugged from 20 s to 41 s: the cycles then write empty
// fields, the link is opened again once per cycle until the adapter is back,
// and logging goes on.
TEST_F(UnattendedLogTest, LoggingSurvivesAnUnpluggedAdapter) {
    write("bus.json", R"({"nodes": [{"adr": "1234", "type": "0100", "raw": "D0 84"}],
                          "unplugged": [[20000, 41000]]})");
    signal_at(SIGTERM, 60000);
    auto r = run({"-e", "scan", "-e", "log " + path("x.csv") + " 5 0"});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED); // some lines have empty fields
    const auto values = csv_values();
    ASSERT_GE(values.size(), 11u);
    // One run of empty lines, as long as the attempts that failed: one
    // attempt right after the failed cycle, one before each cycle while down.
    size_t first_empty = 0;
    while (first_empty < values.size() && values[first_empty] != ";\r") ++first_empty;
    ASSERT_GE(first_empty, 3u);
    size_t empties = 0;
    while (first_empty + empties < values.size() && values[first_empty + empties] == ";\r")
        ++empties;
    EXPECT_GE(empties, 4u);
    for (size_t i = first_empty + empties; i < values.size(); ++i)
        EXPECT_EQ(values[i], ";9,6314\r");

    std::string attempts = "Warning: Adapter lost; closing the link and opening it again\n";
    for (size_t i = 1; i <= empties; ++i)
        attempts += "Warning: Opening the adapter again failed (attempt " + std::to_string(i) +
                    "): No Interface 'Seriell-ZX' found!\n";
    attempts += "Info: Adapter back after " + std::to_string(empties + 1) + " attempts\n";
    EXPECT_NE(r.err.find(attempts), std::string::npos) << r.err;
}

// The metrics count the cycles that failed while the adapter was away and
// the one time it came back.
TEST_F(UnattendedLogTest, MetricsCountFailedCyclesAndReconnects) {
    write("bus.json", R"({"nodes": [{"adr": "1234", "type": "0100", "raw": "D0 84"}],
                          "unplugged": [[20000, 41000]]})");
    signal_at(SIGTERM, 60000);
    auto r = run(
        {"--metrics-textfile", dir.string(), "-e", "scan", "-e", "log " + path("x.csv") + " 5 0"});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    const auto values = csv_values();
    const auto failed = std::count(values.begin(), values.end(), ";\r");
    std::ifstream in(path("selvane-sim.prom"));
    const std::string text(std::istreambuf_iterator<char>(in), {});
    for (const std::string& line :
         {"selvane_cycles_total{bus=\"sim\"} " + std::to_string(values.size()),
          "selvane_cycle_failures_total{bus=\"sim\"} " + std::to_string(failed),
          std::string("selvane_adapter_reconnects_total{bus=\"sim\"} 1"),
          std::string("selvane_up{bus=\"sim\"} 1")})
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
}

} // namespace
} // namespace selvane::test
