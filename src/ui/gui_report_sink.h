#pragma once

// Reports as message boxes. A report from the interface thread is shown at
// once, owned by the active window. A report from the worker thread waits
// there, blocking its job, while the interface thread shows the box between
// its events, so the windows stay responsive.

#include "diag/report.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

class QWidget;

namespace selvane::ui {

class GuiReportSink final : public ReportSink {
  public:
    bool has_active_window() override;
    void show(int level, const std::string& caption, const std::string& text) override;

    // Shows the report a worker is waiting on, if any. The event loop calls
    // it; so does every wait of the interface thread that handles no events.
    void serve_pending();

  private:
    struct Pending {
        int level;
        std::string caption;
        std::string text;
    };

    void show_box(const Pending& report, QWidget* owner);

    // Receives the request to serve a report; its pending requests go with
    // it, so none reaches a sink that is gone. Lives on the interface thread.
    QObject receiver_;
    std::mutex mutex_;           // guards the five fields below
    std::condition_variable cv_; // with mutex_: a report was posted or served
    bool has_pending_ = false;
    bool serving_ = false; // the interface thread shows pending_ now
    Pending pending_;
    uint64_t posted_ = 0; // reports posted by other threads
    uint64_t served_ = 0; // of those, the ones confirmed
};

// The sink the program installed, for waits that must serve it.
GuiReportSink* gui_report_sink();
void set_gui_report_sink(GuiReportSink* sink);

} // namespace selvane::ui
