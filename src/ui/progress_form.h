#pragma once

// The progress dialog: every bus job the operator starts runs on the
// engine's worker while the interface waits here, modally, with the job's
// progress and a Cancel button. Each showing runs exactly one job, and the
// dialog closes only when that job has ended.

#include "engine/job_runner.h"

#include <QDialog>

class QProgressBar;
class QPushButton;
class QTimer;

namespace selvane::ui {

class TProgressForm final : public QDialog, public JobRunner {
    Q_OBJECT

  public:
    explicit TProgressForm(QWidget* main_window);

    // Sets job, shows the dialog modally and gives result.
    int run_job(int cmd) override;
    // Runs job without showing anything: wait cursor, no events handled
    // (reports of the job are still shown), result set at the end.
    void RunWithoutDialog();
    static void ResultBeep(int result);

    int job = 0;
    int result = -1; // -1 while the job runs, then the job's result

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

  private:
    void FormShow();
    void Timer1Timer();
    void ButtonCancelClick();
    void FormClose();

    QProgressBar* CGaugeProzent;
    QPushButton* ButtonCancel;
    QTimer* Timer1;
    bool job_running_ = false; // result alone cannot tell: a cancel is -1 too
};

} // namespace selvane::ui
