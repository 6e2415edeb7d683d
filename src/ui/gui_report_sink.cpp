#include "ui/gui_report_sink.h"

#include "ui/operator_dialogs.h"
#include "ui/text_codec.h"

#include <QApplication>
#include <QThread>

namespace selvane::ui {

namespace {

bool on_interface_thread() {
    return QThread::currentThread() == qApp->thread();
}

GuiReportSink* installed = nullptr;

// The window the operator works in. Right after a file dialog closes the
// window system may not have handed the activation back yet; the modal
// dialog that opened it is still the one in front.
QWidget* active_window() {
    if (QWidget* w = QApplication::activeWindow()) return w;
    return QApplication::activeModalWidget();
}

} // namespace

GuiReportSink* gui_report_sink() {
    return installed;
}

void set_gui_report_sink(GuiReportSink* sink) {
    installed = sink;
    set_report_sink(sink);
}

bool GuiReportSink::has_active_window() {
    return on_interface_thread() && active_window() != nullptr;
}

void GuiReportSink::show_box(const Pending& report, QWidget* owner) {
    operator_dialogs().report(owner, report.level, from_report_text(report.caption),
                              from_report_text(report.text));
}

void GuiReportSink::show(int level, const std::string& caption, const std::string& text) {
    if (on_interface_thread()) {
        show_box({level, caption, text}, active_window());
        return;
    }
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return !has_pending_; });
    has_pending_ = true;
    pending_ = {level, caption, text};
    uint64_t mine = ++posted_;
    QMetaObject::invokeMethod(
        &receiver_, [this] { serve_pending(); }, Qt::QueuedConnection);
    cv_.wait(lock, [this, mine] { return served_ >= mine; });
}

void GuiReportSink::serve_pending() {
    Pending report;
    {
        std::lock_guard lock(mutex_);
        // A box already shows it; its own event loop may call here again.
        if (!has_pending_ || serving_) return;
        serving_ = true;
        report = pending_;
    }
    show_box(report, nullptr); // a box for another thread has no owner
    {
        std::lock_guard lock(mutex_);
        has_pending_ = serving_ = false;
        ++served_;
    }
    cv_.notify_all();
}

} // namespace selvane::ui
