#pragma once

// The data logger window: while "Logger RUN" is checked it measures all
// nodes at every due second of its interval and appends one line per
// measurement to the CSV file, with a header line naming the columns.

#include "engine/job_runner.h"
#include "operator/data_logger.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace selvane::ui {

class QuietJobRunner;
class TTrendForm;

class TTimerForm final : public QDialog {
    Q_OBJECT

  public:
    // jobs measures, without the progress dialog: the cycle's progress
    // shows here and in the trend's status line, whose window stays usable;
    // show_node_list redraws the main window's node list after a measurement.
    TTimerForm(QWidget* main_window, QuietJobRunner& jobs, std::function<void()> show_node_list);

    DataLogger logger; // interval_s and last_second live here

    // The clock the logger reads its local time from: the wall clock unless
    // a test installs another (nullptr restores it). Never the engine's
    // clock, which on the simulated bus moves only while jobs run.
    void set_time_source(Clock* source);

    // The trend of the logged readings ("Trend..."), a window of its own.
    TTrendForm* trend() const { return trend_; }

  signals:
    // A logging cycle has ended, with its readings (for the metrics).
    void cycleLogged(const selvane::LogCycle& cycle);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void FormShow();
    void FormClose();
    void CheckBoxRunClick();
    void TimerLoggerTimer();
    void ButtonFileClick();
    void ButtonWrHeaderClick();
    void ButtonNewfileClick();
    void ButtonOpenClick();
    void ButtonExitClick();
    void ButtonTrendClick();
    void ButtonCancelCycleClick();
    void CycleProgress(int percent);
    void set_running_look(bool running);
    std::string file_name() const;

    QLabel* Label3;
    QLineEdit* EditFilename;
    QPushButton* ButtonFile;
    QLabel* LabelMsg;
    QLabel* Label1;
    QLineEdit* EditIntervall;
    QLabel* Label2;
    QCheckBox* CheckBoxRun;
    QPushButton* ButtonWrHeader;
    QPushButton* ButtonNewfile;
    QPushButton* ButtonOpen;
    QPushButton* ButtonExit;
    QPushButton* ButtonTrend;
    QProgressBar* ProgressCycle;
    QPushButton* ButtonCancelCycle;
    QTimer* TimerLogger;

    QuietJobRunner& jobs_;
    std::function<void()> show_node_list_;
    TTrendForm* trend_;
};

} // namespace selvane::ui
