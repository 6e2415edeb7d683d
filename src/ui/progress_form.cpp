#include "ui/progress_form.h"

#include "engine/engine.h"
#include "ui/gui_report_sink.h"
#include "ui/ui_timing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace selvane::ui {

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
}

int TProgressForm::run_job(int cmd) {
    job = cmd;
    exec();
    return result;
}

void TProgressForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TProgressForm::FormShow() {
    bk_post(job);
    job_running_ = true;
    CGaugeProzent->setValue(0);
    result = -1;
    Timer1->setInterval(ui_timing.progress_ms);
    Timer1->start();
}

void TProgressForm::Timer1Timer() {
    CGaugeProzent->setValue(bk_progress()->load());
    int status = bk_get_result();
    if (status == BK_RC_BUSY) return;
    result = status;
    job_running_ = false;
    ResultBeep(result);
    accept();
}

void TProgressForm::ButtonCancelClick() {
    bk_cancel();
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

// Escape and the window manager's close end up here; the job decides when to close.
void TProgressForm::reject() {
    if (!job_running_) QDialog::reject();
}

void TProgressForm::RunWithoutDialog() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bk_post(job);
    result = -1;
    int status;
    while ((status = bk_wait_result(std::chrono::milliseconds(50))) == BK_RC_BUSY) {
        // A report of the job waits for the operator; show it, or both sides wait forever.
        if (GuiReportSink* sink = gui_report_sink()) sink->serve_pending();
    }
    result = status;
    QApplication::restoreOverrideCursor();
    ResultBeep(result);
}

void TProgressForm::ResultBeep(int result) {
    sys_beep(job_result_sound(result));
}

} // namespace selvane::ui
