#include "ui/progress_form.h"

#include "engine/engine.h"
#include "ui/gui_report_sink.h"
#include "ui/ui_timing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace selvane::ui {

namespace {

constexpr auto JOB_POLL = std::chrono::milliseconds(50);

} // namespace

int wait_without_events() {
    int status;
    while ((status = bk_wait_result(JOB_POLL)) == BK_RC_BUSY)
        if (GuiReportSink* sink = gui_report_sink()) sink->serve_pending();
    return status;
}

TProgressForm::TProgressForm(QWidget* main_window) : QDialog(main_window) {
    setObjectName("ProgressForm");
    setWindowTitle("Progress");
    // No close box and no system menu: only the job's end closes the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    CGaugeProzent = new QProgressBar(this);
    CGaugeProzent->setObjectName("CGaugeProzent");
    CGaugeProzent->setRange(0, 100);
    CGaugeProzent->setTextVisible(true);
    CGaugeProzent->setStyleSheet("QProgressBar::chunk { background-color: #1f5fd0; }"
                                 "QProgressBar { text-align: center; }");
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonCancel->setAutoDefault(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(ui_timing.progress_ms);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CGaugeProzent);
    layout->addWidget(ButtonCancel, 0, Qt::AlignHCenter);
    setFixedSize(320, 110);

    connect(Timer1, &QTimer::timeout, this, &TProgressForm::Timer1Timer);
    connect(ButtonCancel, &QPushButton::clicked, this, &TProgressForm::ButtonCancelClick);
    // The engine tells of a job's end on its worker thread; a queued signal
    // hands the news to this thread, whose handler reads the result.
    connect(
        this, &TProgressForm::engine_job_ended, this, [this] { JobEnded(bk_get_result()); },
        Qt::QueuedConnection);
    bk_set_job_ended([this](int) { emit engine_job_ended(); });
}

TProgressForm::~TProgressForm() {
    bk_set_job_ended(nullptr);
}

// The dialog opens with the first job of an operation and stays open until
// its last one has ended; in between the interface waits here, handling
// events, until the engine tells of the job's end.
int TProgressForm::wait_job(int cmd, int node) {
    job = cmd;
    if (!isVisible()) show();
    result = -1;
    job_running_ = true;
    show_progress(0);
    bk_post(cmd, node);
    QEventLoop loop;
    connect(this, &TProgressForm::job_ended, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop was ended from outside (the program is quitting): the job
    // still runs on the bus, so wait for it all the same.
    if (job_running_) JobEnded(wait_without_events());
    show_progress(100);
    return result;
}

// News of a job that already ended is stale: the result that shows now
// belongs to the job this dialog waits for, or that job still runs.
void TProgressForm::JobEnded(int status) {
    if (!job_running_ || status == BK_RC_BUSY) return;
    result = status;
    job_running_ = false;
    emit job_ended();
}

void TProgressForm::operation_ended(int last) {
    if (!isVisible()) return;
    ResultBeep(last);
    hide();
}

void TProgressForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TProgressForm::FormShow() {
    CGaugeProzent->setValue(0);
    Timer1->setInterval(ui_timing.progress_ms);
    Timer1->start();
}

// The bar follows the whole operation and never goes back within it.
void TProgressForm::show_progress(int job_percent) {
    const int percent = operation_percent(job_percent);
    if (percent > CGaugeProzent->value()) CGaugeProzent->setValue(percent);
}

void TProgressForm::Timer1Timer() {
    if (job_running_) show_progress(bk_progress()->load());
}

void TProgressForm::ButtonCancelClick() {
    if (job_running_) cancel();
}

void TProgressForm::closeEvent(QCloseEvent* event) {
    if (job_running_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TProgressForm::hideEvent(QHideEvent* event) {
    FormClose();
    QDialog::hideEvent(event);
}

void TProgressForm::FormClose() {
    Timer1->stop();
}

// Escape is the operator's Cancel; only the operation's end closes the dialog.
void TProgressForm::reject() {
    ButtonCancelClick();
}

void TProgressForm::data_completed() {
    if (redraw_) redraw_();
}

int TProgressForm::RunWithoutDialog(int cmd, int node) {
    job = cmd;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bk_post(cmd, node);
    result = -1;
    const int status = wait_without_events();
    result = status;
    QApplication::restoreOverrideCursor();
    ResultBeep(result);
    return result;
}

void TProgressForm::ResultBeep(int result) {
    sys_beep(job_result_sound(result));
}

} // namespace selvane::ui
