// selvane-screenshots BUSFILE OUTDIR: works a simulated bus through the real
// windows as an operator would (service mode, "Scan all...", "Measure all
// ...", a node and a terminal line copied, the coefficient editor on a level
// and a PT100 node) and saves a PNG of every window into OUTDIR. Runs on the
// offscreen platform unless another is chosen.

#include "app/adapter_setting.h"
#include "engine/engine.h"
#include "engine/node_table.h"
#include "operator/settings.h"
#include "ui/automation/modal_driver.h"
#include "ui/automation/scripted_dialogs.h"
#include "ui/gui_report_sink.h"
#include "ui/tarn_clipboard.h"
#include "ui/timer_form.h"
#include "ui/trend_form.h"
#include "ui/windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace selvane;

namespace {

QString out_dir;
bool all_saved = true;

void save(QWidget* w, const char* name) {
    QString path = QDir(out_dir).filePath(QString(name) + ".png");
    bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    all_saved = all_saved && ok;
}

template <typename W = QAbstractButton> W* control(ui::TMain& main, const char* name) {
    return main.findChild<W*>(name);
}

// Saves the dialog once it shows, then closes it.
void save_dialog(const char* window, const char* name) {
    ui::when_shown(window, [name](QWidget* w) {
        save(w, name);
        static_cast<QDialog*>(w)->reject();
    });
}

// Opens "Coefficients..." on the node at adr and saves the editor; on a
// level node also its linearisation dialog.
void save_coefficients(ui::TMain& main, int adr, const char* name) {
    int row = 0;
    while (row < bk_bustarn.anz_knoten && bk_bustarn.knoten[row].adr != adr) ++row;
    if (row == bk_bustarn.anz_knoten) return;
    control<QListWidget>(main, "ListBoxNodes")->setCurrentRow(row);
    bk_bustarn.sel_index = row;
    ui::when_shown("CoeffForm", [name](QWidget* w) {
        save(w, name);
        if (auto* lin = w->findChild<QAbstractButton*>("PLinBut"); lin && lin->isVisible()) {
            save_dialog("PLinDialog", "plin");
            lin->click();
        }
        static_cast<QDialog*>(w)->reject();
    });
    control(main, "BitBtnSystem")->click();
}

// Points at a plot of the trend, a share of the way along its time axis, so
// that its legends read the values there.
void point_at(ui::TTrendForm* trend, const char* plot, double share) {
    auto* view = trend->findChild<QChartView*>(plot);
    if (!view) return;
    const QRectF area = view->chart()->plotArea();
    const QPointF at = view->mapFromScene(
        view->chart()->mapToScene(QPointF(area.left() + area.width() * share, area.center().y())));
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
}

// The trend window after logging cycles a minute apart on a clock of the
// logger's own that jumps from due second to due second, with a stop of the
// logger among them, pointed at.
void save_trend(ui::SelvaneWindows& windows) {
    static VirtualClock minutes;
    windows.logger->set_time_source(&minutes);
    QTemporaryDir dir;
    ui::when_shown("TimerForm", [&](QWidget* w) {
        w->findChild<QLineEdit*>("EditFilename")->setText(dir.filePath("data.csv"));
        w->findChild<QLineEdit*>("EditIntervall")->setText("60");
        w->findChild<QAbstractButton*>("ButtonTrend")->click();
        w->findChild<QCheckBox*>("CheckBoxRun")->click();
        ui::TTrendForm* trend = windows.logger->trend();
        auto due = std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now());
        auto* run = w->findChild<QCheckBox*>("CheckBoxRun");
        size_t wanted = 0; // cycles the history holds, the stop among them
        for (int minute = 1; minute <= 15; ++minute) {
            if (minute == 9) { // stopped for five minutes
                run->click();
                run->click();
                due += std::chrono::minutes(5);
                ++wanted;
            }
            minutes.set_wall_time(due += std::chrono::minutes(1));
            ++wanted;
            QElapsedTimer waited;
            waited.start();
            while (trend->history().cycles() < wanted && waited.elapsed() < 30000)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        trend->resize(960, 1100);
        QApplication::processEvents();
        trend->redraw(true);
        QApplication::processEvents();
        point_at(trend, "Plot \u00b0C", 0.3);
        QApplication::processEvents();
        save(trend, "trend");
        static_cast<QDialog*>(w)->reject();
    });
    control(*windows.main, "BitBtnTime")->click();
    windows.logger->set_time_source(nullptr);
}

void work_the_bus(ui::SelvaneWindows& windows) {
    ui::TMain& main = *windows.main;
    // The progress dialog mid-scan, once the job has moved on a little.
    ui::when_shown("ProgressForm",
                   [](QWidget* w) { QTimer::singleShot(600, w, [w] { save(w, "progress"); }); });
    control(main, "BitBtnScanAll")->click();
    control(main, "BitBtnMeasureAll")->click();
    control<QCheckBox>(main, "CheckBoxSystem")->click();
    control<QListWidget>(main, "ListBoxNodes")->setCurrentRow(0);
    QApplication::processEvents();
    save(&main, "main");

    auto* terminal = control<QListWidget>(main, "ListBoxTerminal");
    emit terminal->itemClicked(terminal->item(terminal->count() - 1));
    save(windows.clipboard.get(), "clipboard");

    save_dialog("ParamForm", "param");
    control(main, "BitBtnPar")->click();
    save_dialog("TimerForm", "logger");
    control(main, "BitBtnTime")->click();
    save_dialog("SetupForm", "setup");
    control(main, "BitBtnSetup")->click();
    save_dialog("AdrTypeForm", "adrtype");
    control(main, "BitBtnSysPar")->click();
    save_coefficients(main, 0x0457, "coeff-level");
    save_coefficients(main, 0x2105, "coeff-pt100");
    save_trend(windows);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The windows' first places, whatever the user's own runs left.
    QTemporaryDir settings;
    setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Selvane");
    if (argc != 3) {
        std::fprintf(stderr, "usage: selvane-screenshots BUSFILE OUTDIR\n");
        return 2;
    }
    out_dir = argv[2];
    QDir().mkpath(out_dir);

    ui::ScriptedDialogs dialogs; // every question is answered with OK
    ui::set_operator_dialogs(&dialogs);
    ui::GuiReportSink reports;
    ui::set_gui_report_sink(&reports);
    auto backend = make_adapter_backend({AdapterSetting::Kind::Sim, argv[1]});
    if (!backend) return 1;
    bk_bustarn_reset();
    settings_reset();
    if (bk_start() != 0) return 1;
    {
        ui::SelvaneWindows windows({"-mVELDORN"});
        windows.main->show();
        QApplication::processEvents();
        work_the_bus(windows);
    }
    bk_stop();
    for (const ui::ShownBox& b : dialogs.reports())
        std::fprintf(stderr, "report: %s\n", b.text.toLocal8Bit().constData());
    ui::set_gui_report_sink(nullptr);
    ui::set_operator_dialogs(nullptr);
    return all_saved ? 0 : 1;
}
