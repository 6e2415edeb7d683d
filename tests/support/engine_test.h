#pragma once

// The engine on a simulated bus in virtual time: the worker is a real thread,
// jobs are posted and awaited as the operator interface does it, and the
// terminal lines are collected.

#include "bus/bus_bits.h"
#include "diag/sound.h"
#include "diag/term.h"
#include "engine/engine.h"
#include "engine/job_runner.h"
#include "engine/node_table.h"
#include "engine/sensor_types.h"
#include "support/sim_bus_test.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace selvane::test {

// Collects the progress values a job writes, as seen from the worker's own
// bus traffic (note() from a trace hook) or its beeps (installed as the sound
// sink): each value is noted once.
class ProgressLog : public SoundSink {
  public:
    void play(SysSound) override { note(); }
    void note() {
        int p = bk_progress()->load();
        std::lock_guard lock(mutex_);
        if (values_.empty() || values_.back() != p) values_.push_back(p);
    }
    std::vector<int> values() {
        std::lock_guard lock(mutex_);
        return values_;
    }

  private:
    std::mutex mutex_; // guards values_
    std::vector<int> values_;
};

class EngineTest : public SimBusTest, public JobRunner {
  protected:
    ~EngineTest() override {
        if (bk_engine.bk_init) bk_stop();
        bus_set_trace(nullptr);
        bk_bustarn_reset();
    }

    // Installs the bus and starts the engine on it.
    void start_engine(const sim::SimBusConfig& config) {
        bk_bustarn_reset();
        install(config);
        ASSERT_EQ(bk_start(), 0);
        reports.clear();
    }

    // Fills the table with the bus's nodes and their types, as a scan and a
    // type read of every node would, without the bus traffic.
    void know_nodes(const sim::SimBusConfig& config) {
        bk_bustarn.anz_knoten = static_cast<int>(config.nodes.size());
        bk_bustarn.sel_index = -1;
        for (size_t i = 0; i < config.nodes.size(); ++i) {
            NodeRecord& n = bk_bustarn.knoten[i];
            n.adr = config.nodes[i].adr;
            n.typ = config.nodes[i].type;
            n.typ_index = find_type_index(n.typ);
        }
    }

    using JobRunner::run_job;
    // Runs the job on the selected node (or the whole bus), as a button does.
    int run_job(int cmd) { return run_job(cmd, bk_bustarn.sel_index); }

    // Scans and expects to find every node.
    void scan() {
        ASSERT_EQ(run_job(BK_CMD_SCAN), BK_RC_OK);
        lines.clear();
    }

    // Scans and selects the node at adr.
    NodeRecord& select(int adr) {
        for (int i = 0; i < bk_bustarn.anz_knoten; ++i)
            if (bk_bustarn.knoten[i].adr == adr) {
                bk_bustarn.sel_index = i;
                return bk_bustarn.knoten[i];
            }
        ADD_FAILURE() << "no node at " << adr;
        return bk_bustarn.knoten[0];
    }

    uint8_t node_reg(size_t node, uint16_t reg) {
        return driver->with_bus([&](sim::SimBus& bus) { return bus.nodes()[node].reg(reg); });
    }

    // Counts character exchanges from now on, on the worker's side.
    void count_exchanges() {
        bus_set_trace([this](uint8_t, int) { ++exchanges; });
    }

    std::vector<std::string> lines;
    std::atomic<int> exchanges{0};

    int wait_job(int cmd, int node) override {
        return wait_for_job(cmd, node, [this](const char* line) { lines.push_back(line); });
    }
    void terminal_written() override {
        drain_terminal([this](const char* line) { lines.push_back(line); });
    }
};

} // namespace selvane::test
