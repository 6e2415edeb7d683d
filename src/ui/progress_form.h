#pragma once

// The progress dialog: every bus job the operator starts runs on the
// engine's worker while the interface waits here, modally, with the
// progress and a Cancel button. The dialog stays open over all the jobs of
// one operation (the work of one button) and shows that operation's
// progress; one Cancel, or Escape, ends the whole operation after the
// running job. The engine tells the dialog when a job ends; the dialog
// closes as soon as the operation's last job has ended.

#include "engine/job_runner.h"

#include <QDialog>

#include <functional>

class QEventLoop;
class QProgressBar;
class QPushButton;
class QTimer;

namespace selvane::ui {

// Waits for the running job without handling events and gives its result;
// a report of the job waits for the operator, so it is shown meanwhile, or
// both sides wait forever.
int wait_without_events();

class TProgressForm final : public QDialog, public JobRunner {
    Q_OBJECT

  public:
    explicit TProgressForm(QWidget* main_window);
    ~TProgressForm() override;

    // Runs cmd on node without showing anything: wait cursor, no events
    // handled (reports of the job are still shown), result set at the end.
    int RunWithoutDialog(int cmd, int node);
    static void ResultBeep(int result);

    // What runs when completing node data has ended (the main window redraws).
    void on_data_completed(std::function<void()> redraw) { redraw_ = std::move(redraw); }
    void data_completed() override;

    // A job runs, and the window must not go away under it.
    bool job_running() const { return job_running_; }

    int job = 0;
    int result = -1; // -1 while a job runs, then the job's result

  signals:
    // The running job has ended; result holds its result.
    void job_ended();
    // Emitted on the engine's worker thread as any job ends.
    void engine_job_ended();

  protected:
    int wait_job(int cmd, int node) override;
    void operation_ended(int result) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

  private:
    void FormShow();
    void Timer1Timer();
    void ButtonCancelClick();
    void FormClose();
    void JobEnded(int status);
    void show_progress(int job_percent);

    QProgressBar* CGaugeProzent;
    QPushButton* ButtonCancel;
    QTimer* Timer1;
    bool job_running_ = false; // result alone cannot tell: a cancel is -1 too
    std::function<void()> redraw_;
};

} // namespace selvane::ui
