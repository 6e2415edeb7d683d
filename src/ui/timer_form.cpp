#include "ui/timer_form.h"

#include "diag/report.h"
#include "operator/date_time.h"
#include "operator/settings.h"
#include "ui/named.h"
#include "ui/operator_dialogs.h"
#include "ui/quiet_job_runner.h"
#include "ui/trend_form.h"
#include "ui/ui_timing.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

namespace selvane::ui {

namespace {

QPushButton* make_button(QWidget* parent, const char* name, const char* caption) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

// A locked edit looks like the dialog behind it, so the operator sees at a
// glance that the running logger does not take changes.
void lock_edit(QLineEdit* edit, bool locked) {
    edit->setReadOnly(locked);
    if (locked) {
        QPalette grey = edit->palette();
        grey.setColor(QPalette::Base, grey.color(QPalette::Button));
        edit->setPalette(grey);
    } else {
        edit->setPalette(QPalette()); // back to the inherited colours
    }
}

Clock& wall_clock() {
    static RealClock real;
    return real;
}

} // namespace

TTimerForm::TTimerForm(QWidget* main_window, QuietJobRunner& jobs,
                       std::function<void()> show_node_list)
    : QDialog(main_window), jobs_(jobs), show_node_list_(std::move(show_node_list)) {
    setObjectName("TimerForm");
    setWindowTitle("Logger...");
    setModal(true);
    set_time_source(nullptr);

    Label3 = named(new QLabel("Data-File", this), "Label3");
    EditFilename = named(new QLineEdit("EditFilename", this), "EditFilename");
    EditFilename->setMaxLength(255);
    ButtonFile = make_button(this, "ButtonFile", "...");
    ButtonFile->setFixedWidth(32);
    LabelMsg = named(new QLabel("(Stopped)", this), "LabelMsg");
    QFont bold = LabelMsg->font();
    bold.setBold(true);
    LabelMsg->setFont(bold);
    Label1 = named(new QLabel("Intervall", this), "Label1");
    EditIntervall = named(new QLineEdit(this), "EditIntervall");
    EditIntervall->setMaxLength(5);
    EditIntervall->setMaximumWidth(70);
    Label2 = named(new QLabel("sec", this), "Label2");
    CheckBoxRun = named(new QCheckBox("Logger RUN", this), "CheckBoxRun");
    ButtonWrHeader = make_button(this, "ButtonWrHeader", "Write Header...");
    ButtonNewfile = make_button(this, "ButtonNewfile", "Delete File...");
    ButtonOpen = make_button(this, "ButtonOpen", "Open File...");
    ButtonExit = make_button(this, "ButtonExit", "Exit");
    ButtonTrend = make_button(this, "ButtonTrend", "Trend...");
    ProgressCycle = named(new QProgressBar(this), "ProgressCycle");
    ProgressCycle->setRange(0, 100);
    ProgressCycle->setValue(0);
    ButtonCancelCycle = make_button(this, "ButtonCancelCycle", "Cancel");
    ButtonCancelCycle->setEnabled(false);
    trend_ = new TTrendForm(this);
    // A cycle measures without the progress dialog: the trend and this
    // Cancel stay usable while it runs.
    jobs_.leave_free(trend_);
    jobs_.leave_free_control(ButtonCancelCycle);

    TimerLogger = named(new QTimer(this), "TimerLogger");
    TimerLogger->setInterval(ui_timing.logger_ms);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(EditFilename, 0, 1, 1, 3);
    grid->addWidget(ButtonFile, 0, 4);
    grid->addWidget(LabelMsg, 1, 0, 1, 5);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(EditIntervall, 2, 1);
    grid->addWidget(Label2, 2, 2);
    grid->addWidget(CheckBoxRun, 2, 3, 1, 2, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {ButtonWrHeader, ButtonNewfile, ButtonOpen}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(ButtonTrend);
    buttons->addWidget(ButtonExit);
    grid->addLayout(buttons, 3, 0, 1, 5);
    auto* cycle = new QHBoxLayout;
    cycle->addWidget(ProgressCycle, 1);
    cycle->addWidget(ButtonCancelCycle);
    grid->addLayout(cycle, 4, 0, 1, 5);
    grid->setColumnStretch(3, 1);
    setMinimumWidth(480);

    // toggled, not clicked: clearing the box from code stops the logger too.
    connect(CheckBoxRun, &QCheckBox::toggled, this, &TTimerForm::CheckBoxRunClick);
    connect(TimerLogger, &QTimer::timeout, this, &TTimerForm::TimerLoggerTimer);
    connect(ButtonFile, &QPushButton::clicked, this, &TTimerForm::ButtonFileClick);
    connect(ButtonWrHeader, &QPushButton::clicked, this, &TTimerForm::ButtonWrHeaderClick);
    connect(ButtonNewfile, &QPushButton::clicked, this, &TTimerForm::ButtonNewfileClick);
    connect(ButtonOpen, &QPushButton::clicked, this, &TTimerForm::ButtonOpenClick);
    connect(ButtonExit, &QPushButton::clicked, this, &TTimerForm::ButtonExitClick);
    connect(ButtonTrend, &QPushButton::clicked, this, &TTimerForm::ButtonTrendClick);
    connect(ButtonCancelCycle, &QPushButton::clicked, this, &TTimerForm::ButtonCancelCycleClick);
    connect(&jobs_, &QuietJobRunner::progress, this, &TTimerForm::CycleProgress);
}

void TTimerForm::set_time_source(Clock* source) {
    logger.time_source = source ? source : &wall_clock();
}

void TTimerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TTimerForm::hideEvent(QHideEvent* event) {
    FormClose();
    QDialog::hideEvent(event);
}

void TTimerForm::FormShow() {
    EditIntervall->setText(QString::number(logger.interval_s));
    CheckBoxRun->setChecked(false);
    // The configured directory is only a first proposal: afterwards the
    // operator's own choice stays, even across openings.
    if (!op_settings.data_dir.empty()) {
        EditFilename->setText(QString::fromStdString(path_join(op_settings.data_dir, "data.csv")));
        op_settings.data_dir.clear();
    }
}

void TTimerForm::FormClose() {
    CheckBoxRun->setChecked(false);
}

std::string TTimerForm::file_name() const {
    return EditFilename->text().toStdString();
}

void TTimerForm::set_running_look(bool running) {
    lock_edit(EditIntervall, running);
    lock_edit(EditFilename, running);
    for (QPushButton* b : {ButtonFile, ButtonWrHeader, ButtonNewfile}) b->setEnabled(!running);
}

void TTimerForm::CheckBoxRunClick() {
    if (CheckBoxRun->isChecked()) {
        const auto interval = logger_interval(EditIntervall->text().toStdString());
        if (!interval) {
            CheckBoxRun->setChecked(false); // the range error was reported already
            return;
        }
        // A file that is not the logger's own is refused (reported) before
        // the first cycle; it is left as it is.
        if (csv_log_file(file_name()) == CsvFile::Refused) {
            CheckBoxRun->setChecked(false);
            return;
        }
        logger.interval_s = *interval;
        TimerLogger->setInterval(ui_timing.logger_ms);
        TimerLogger->start();
        set_running_look(true);
    } else {
        LabelMsg->setText("(Stopped)");
        TimerLogger->stop();
        trend_->add_gap();
        trend_->show_status("Logger stopped");
        set_running_look(false);
    }
}

void TTimerForm::TimerLoggerTimer() {
    const auto wall = logger.time_source->wall_time();
    const date_time now = local_date_time(wall);
    const LoggerTick t = logger.tick(now);
    if (!t.new_second) return;
    LabelMsg->setText(QString::fromStdString(t.label));
    if (!t.due) return;
    // The cycle waits for its jobs in here while this timer keeps ticking;
    // tick() holds back the next due second until the cycle ended.
    ProgressCycle->setValue(0);
    ButtonCancelCycle->setEnabled(true);
    const LogCycle cycle =
        logger.run_cycle(jobs_, file_name(), op_settings.csv_sep, now, show_node_list_);
    ButtonCancelCycle->setEnabled(false);
    trend_->set_data_file(file_name());
    trend_->add_cycle(
        std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count(),
        trend_readings(cycle.readings));
    trend_->show_status(QString::fromStdString(logger_cycle_text(now, cycle)));
    emit cycleLogged(cycle);
}

void TTimerForm::CycleProgress(int percent) {
    ProgressCycle->setValue(percent);
    trend_->show_status(QString("Logger: measuring all nodes... %1 %").arg(percent));
}

void TTimerForm::ButtonCancelCycleClick() {
    if (jobs_.job_running()) jobs_.cancel();
}

void TTimerForm::ButtonFileClick() {
    SaveFileRequest request;
    request.file = EditFilename->text();
    request.dir = ".";
    request.filters = "CSV (*.csv);;Textfile (*.txt)";
    request.dir_must_exist = true;
    if (auto chosen = operator_dialogs().save_file(this, request)) EditFilename->setText(*chosen);
}

void TTimerForm::ButtonWrHeaderClick() {
    const std::string path = file_name();
    if (csv_log_file(path) == CsvFile::Refused) return;
    if (file_exists(path)) {
        const QString text =
            QString("File '%1' already exits, continue anyway?").arg(QString::fromStdString(path));
        if (operator_dialogs().ask(this, QuestionKind::Confirmation, Buttons::YesCancel, text) !=
            Answer::Yes)
            return;
    }
    write_csv_header(path, op_settings.csv_sep, *logger.time_source);
}

void TTimerForm::ButtonNewfileClick() {
    const std::string path = file_name();
    if (!file_exists(path)) {
        err_report(ERR_ERROR, "File '%s' not found!", path.c_str());
        return;
    }
    const QString text = QString("Delete File '%1'?").arg(QString::fromStdString(path));
    if (operator_dialogs().ask(this, QuestionKind::Destructive, Buttons::OkCancel, text) !=
        Answer::Ok)
        return;
    std::error_code ec;
    if (!std::filesystem::remove(path, ec))
        err_report(ERR_ERROR, "Can't delete '%s'", path.c_str());
}

void TTimerForm::ButtonOpenClick() {
    const std::string path = file_name();
    if (!file_exists(path)) {
        err_report(ERR_ERROR, "File '%s' not found!", path.c_str());
        return;
    }
    if (!operator_dialogs().open_file(QString::fromStdString(path)))
        err_report(ERR_ERROR, "Can't open '%s'", path.c_str());
}

void TTimerForm::ButtonExitClick() {
    close();
}

void TTimerForm::ButtonTrendClick() {
    trend_->show();
    trend_->raise();
}

} // namespace selvane::ui
