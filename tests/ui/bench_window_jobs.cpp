// What the operator waits for in the window on the demo bus at pace 0, where
// the bus itself costs no wall time: "Scan all..." as a full rescan (the scan
// and every node's type, coefficients and user data) and "Measure all ..."
// on a complete table, clicked in the real windows with their real timer
// periods. For comparison, the same engine work without a window. Wall time.
// Run by hand: build/tests/ui/bench_window_jobs

#include "app/adapter_setting.h"
#include "engine/engine.h"
#include "engine/job_runner.h"
#include "engine/node_table.h"
#include "operator/complete_node_data.h"
#include "operator/measure_nodes.h"
#include "operator/settings.h"
#include "ui/automation/scripted_dialogs.h"
#include "ui/gui_report_sink.h"
#include "ui/windows.h"

#include <QAbstractButton>
#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace selvane;

namespace {

std::unique_ptr<AdapterBackend> demo_bus() {
    return make_adapter_backend(
        {AdapterSetting::Kind::Sim, SELVANE_SOURCE_DIR "/examples/demo-bus.json"}, 0.0);
}

// The program's windows on the demo bus, every question answered OK.
class DemoWindow {
  public:
    DemoWindow() : backend_(demo_bus()) {
        ui::set_operator_dialogs(&dialogs_);
        ui::set_gui_report_sink(&reports_);
        bk_bustarn_reset();
        settings_reset();
        windows_ = std::make_unique<ui::SelvaneWindows>(std::vector<std::string>{});
        ok_ = backend_ && bk_start() == 0;
        windows_->main->show();
        QApplication::processEvents();
    }
    ~DemoWindow() {
        windows_.reset();
        if (ok_) bk_stop();
        ui::set_gui_report_sink(nullptr);
        ui::set_operator_dialogs(nullptr);
    }
    bool ok() const { return ok_; }
    void click(const char* name) { windows_->main->findChild<QAbstractButton*>(name)->click(); }

  private:
    std::unique_ptr<AdapterBackend> backend_;
    ui::ScriptedDialogs dialogs_;
    ui::GuiReportSink reports_;
    std::unique_ptr<ui::SelvaneWindows> windows_;
    bool ok_ = false;
};

void BM_WindowScanAll(benchmark::State& state) {
    DemoWindow window;
    if (!window.ok()) return state.SkipWithError("the demo bus did not start");
    for (auto _ : state) window.click("BitBtnScanAll"); // OK to a full rescan
    state.counters["nodes"] = bk_bustarn.anz_knoten;
}
BENCHMARK(BM_WindowScanAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_WindowMeasureAll(benchmark::State& state) {
    DemoWindow window;
    if (!window.ok()) return state.SkipWithError("the demo bus did not start");
    window.click("BitBtnScanAll");
    for (auto _ : state) window.click("BitBtnMeasureAll");
    state.counters["measured"] = measured_flag;
}
BENCHMARK(BM_WindowMeasureAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The engine's work alone: jobs posted and awaited without a window.
class BareRunner final : public JobRunner {
  protected:
    int wait_job(int cmd, int node) override {
        return wait_for_job(cmd, node, [](const char*) {});
    }
};

void BM_EngineScanAll(benchmark::State& state) {
    auto backend = demo_bus();
    bk_bustarn_reset();
    if (!backend || bk_start() != 0) return state.SkipWithError("the demo bus did not start");
    BareRunner runner;
    for (auto _ : state) {
        runner.run_job(BK_CMD_SCAN, BK_ALL_NODES);
        CompleteNodeData(runner, COMPLETE_TYPE | COMPLETE_COEFF | COMPLETE_USER, -1);
    }
    bk_stop();
}
BENCHMARK(BM_EngineScanAll)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
