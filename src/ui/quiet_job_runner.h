#pragma once

// Runs the logger's cycles without the progress dialog, so that the trend
// stays usable while a cycle measures: the interface waits for each job's
// end as the dialog does (the engine tells when a job ends) and handles
// events meanwhile, while the windows that were open when the operation
// began take no input, as under the dialog's modality. Only the windows
// left free (the trend), one control (the logger's Cancel) and windows that
// open during the operation (report boxes, a file dialog of the trend) take
// input; Escape in a blocked window cancels, as in the dialog. The
// operation's progress goes to whoever listens.

#include "engine/job_runner.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QEventLoop;
class QTimer;
class QWidget;

namespace selvane::ui {

class TProgressForm;

class QuietJobRunner final : public QObject, public JobRunner {
    Q_OBJECT

  public:
    // dialog: the progress dialog, whose news of a job's end this runner
    // hears as well; completed: what runs when completing node data has
    // ended (the main window redraws).
    QuietJobRunner(TProgressForm& dialog, std::function<void()> completed, QObject* parent);
    ~QuietJobRunner() override;

    // A window (with the windows it owns) that stays usable while jobs run.
    void leave_free(QWidget* window) { free_windows_.push_back(window); }
    // A control of a blocked window that stays usable.
    void leave_free_control(QWidget* control) { free_controls_.push_back(control); }

    bool job_running() const { return job_running_; }

    void data_completed() override;

  signals:
    // The operation's progress in percent, as its jobs run.
    void progress(int percent);
    // The operation's last job has ended with result.
    void finished(int result);

  protected:
    int wait_job(int cmd, int node) override;
    void operation_ended(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void job_ended(int status);
    void block_the_rest();
    bool is_free(const QWidget* widget) const;

    std::function<void()> completed_;
    QTimer* poll_; // the job's own progress, which the engine does not push
    QEventLoop* loop_ = nullptr;
    bool job_running_ = false;
    int result_ = -1;
    bool blocking_ = false; // an operation is under way
    std::vector<QPointer<QWidget>> free_windows_;
    std::vector<QPointer<QWidget>> free_controls_;
    std::vector<QPointer<QWidget>> blocked_; // the windows open when it began
};

} // namespace selvane::ui
