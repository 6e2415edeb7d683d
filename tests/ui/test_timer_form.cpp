#include "ui_test.h"

#include "operator/csv_log.h"
#include "operator/data_logger.h"
#include "ui/timer_form.h"
#include "ui/trend_form.h"
#include "ui/trend_plot.h"

#include <gmock/gmock.h>

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QGraphicsPathItem>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace selvane;
using namespace selvane::test;
namespace fs = std::filesystem;

namespace {

// 7 December 2026, local time, as the logger reads its clock.
std::chrono::system_clock::time_point local(int hour, int minute, int second) {
    return test::local_time(2026, 12, 7, hour, minute, second);
}

date_time at(unsigned hour, unsigned minute, unsigned second) {
    return {second, minute, hour, 7, 12, 2026, 2};
}

class LoggerWindowTest : public UiTest {
  protected:
    // Two temperature nodes and a humidity node.
    static sim::SimBusConfig three_nodes() {
        sim::SimBusConfig config;
        config.nodes = {node(0x0101, 0x0100), node(0x0102, 0x0400), node(0x0103, 0x0100)};
        config.nodes[0].raw = {{0xD0, 0x84}, {0xD1, 0x84}}; // 34000, 34001 counts
        config.nodes[1].raw = {{0x90, 0x65, 0x30, 0x75}};   // 26000 / 30000
        config.nodes[2].raw = {{0x10, 0x27}};               // 10000 counts
        return config;
    }

    // The windows with the logger on a local clock of the test's own, apart
    // from the virtual clock the bus runs on.
    void open_windows(const sim::SimBusConfig& config) {
        start_windows(config);
        windows->logger->set_time_source(&wall);
    }

    // The logger opened directly, without a bus job before it.
    ui::TTimerForm& show_logger() {
        windows->logger->show();
        QApplication::processEvents();
        return *windows->logger;
    }

    // Runs body inside the logger opened by "Log data..."; Exit ends it.
    void in_logger(const std::function<void()>& body) {
        when_shown("TimerForm", [&](QWidget* w) {
            body();
            if (w->isVisible()) click("ButtonExit");
        });
        click("BitBtnTime");
    }

    template <typename W> W* ctl(const QString& name) {
        auto* w = windows->logger->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    void type(const QString& edit, const QString& text) { ctl<QLineEdit>(edit)->setText(text); }
    QString label() { return ctl<QLabel>("LabelMsg")->text(); }
    bool running() { return ctl<QCheckBox>("CheckBoxRun")->isChecked(); }
    bool timer_active() { return ctl<QTimer>("TimerLogger")->isActive(); }

    VirtualClock wall;
    TempDir dir;
    std::string file = (dir / "log.csv").string();
};

// The whole way: "Log data..." completes the nodes' data and opens the
// logger, which measures at every due second of its local clock while the
// box is checked, whatever time the bus's clock shows.
TEST_F(LoggerWindowTest, DueSecondsMeasureAllNodesAndAppendToTheFile) {
    open_windows(three_nodes());
    clock.set_wall_time(local(3, 0, 0));
    click("BitBtnScan");
    in_logger([&] {
        type("EditFilename", QString::fromStdString(file));
        type("EditIntervall", "60");
        wall.set_wall_time(local(21, 4, 58));
        click("CheckBoxRun");
        ASSERT_TRUE(running());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return label() == "07.12.2026 21:04:58 Next Measure in 2 sec..."; }, 1000));
        EXPECT_FALSE(fs::exists(file));

        wall.set_wall_time(local(21, 5, 0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(file); }, 2000));
        EXPECT_FALSE(windows->logger->logger.cycle_running());
        // The main window's list was redrawn with the values just measured.
        EXPECT_THAT(lines("ListBoxNodes")[0].toStdString(), testing::HasSubstr("9.6314"));

        wall.set_wall_time(local(21, 6, 0));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return file_content(file).find("21:06:00;") != std::string::npos; }, 2000));
        EXPECT_TRUE(running());
    });
    EXPECT_FALSE(windows->logger->isVisible());

    // A missing file gets its header first; the header carries the time it
    // was written, which is after the measurement.
    const std::string text = file_content(file);
    const size_t header_end = text.find("\r\n");
    ASSERT_NE(header_end, std::string::npos);
    const std::string header = text.substr(0, header_end);
    EXPECT_EQ(header.substr(0, 17), "07.12.2026 21:05:");
    EXPECT_EQ(header.substr(19), ";[0101]:oC;[0102]:oC;rH;[0103]:oC");
    EXPECT_EQ(text.substr(header_end + 2),
              "07.12.2026 21:05:00;9,6314;22,8631;51,22;-172,9497\r\n"
              "07.12.2026 21:06:00;9,6392;22,8631;51,22;-172,9497\r\n");
    EXPECT_TRUE(dialogs.reports().empty());
}

// The simulated bus's clock stands still between jobs; the logger must not
// wait for it but count the seconds of the local wall clock.
TEST_F(LoggerWindowTest, WindowLoggerRunsOnTheWallClockNotTheBusClock) {
    start_windows({});
    clock.set_wall_time(local(3, 0, 0) - std::chrono::hours(24 * 365 * 20));
    show_logger();
    type("EditIntervall", "86400");
    click("CheckBoxRun");
    ASSERT_TRUE(QTest::qWaitFor([&] { return label() != "(Stopped)"; }, 1000));
    const std::time_t now = std::time(nullptr);
    std::tm local_now{};
    localtime_r(&now, &local_now);
    EXPECT_EQ(label().mid(6, 4).toInt(), local_now.tm_year + 1900) << label().toStdString();
}

TEST_F(LoggerWindowTest, IntervalOutsideTheRangeIsRefusedAndTheBoxClearsItself) {
    open_windows({});
    show_logger();
    const QString range = "Value out of Range:\nIntervall: 5..86400 sec";
    const std::pair<const char*, QString> cases[] = {
        {"4", range}, {"86401", range}, {"5sec", "Not a number:\nIntervall: '5sec'"}};
    for (const auto& [text, report] : cases) {
        SCOPED_TRACE(text);
        dialogs.clear();
        type("EditIntervall", text);
        click("CheckBoxRun");
        EXPECT_EQ(report_texts(), QStringList{report});
        EXPECT_EQ(dialogs.reports()[0].level, ERR_ERROR);
        EXPECT_FALSE(running());
        EXPECT_FALSE(timer_active());
        EXPECT_FALSE(ctl<QLineEdit>("EditIntervall")->isReadOnly());
        EXPECT_TRUE(ctl<QPushButton>("ButtonWrHeader")->isEnabled());
        EXPECT_EQ(label(), "(Stopped)");
        EXPECT_EQ(windows->logger->logger.interval_s, LOGGER_DEFAULT_INTERVAL);
    }
}

// The logger writes only its own files: any other is refused with an error
// box naming it before logging starts, and "Write Header..." leaves it too.
TEST_F(LoggerWindowTest, FileNotWrittenByTheLoggerIsRefusedByteForByte) {
    open_windows({});
    show_logger();
    const std::string precious = "precious;data;without;newline";
    std::ofstream(file, std::ios::binary) << precious;
    type("EditFilename", QString::fromStdString(file));
    click("CheckBoxRun");
    EXPECT_FALSE(running());
    EXPECT_FALSE(timer_active());
    click("ButtonWrHeader");
    const QString refusal = QString::fromStdString(
        "File '" + file + "' does not start with a Selvane log header: it is left as it is");
    EXPECT_EQ(report_texts(), (QStringList{refusal, refusal}));
    EXPECT_EQ(dialogs.reports()[0].level, ERR_ERROR);
    EXPECT_EQ(test::file_content(file), precious);
}

// While logging, file and interval stay as they are; clearing the box or
// closing the window stops the logger and gives them back.
TEST_F(LoggerWindowTest, RunningLocksFileAndIntervalUntilStopped) {
    open_windows({});
    wall.set_wall_time(local(21, 4, 58)); // not due: no measurement starts
    ui::TTimerForm& logger = show_logger();
    auto* interval = ctl<QLineEdit>("EditIntervall");
    auto* name = ctl<QLineEdit>("EditFilename");
    const QColor normal = name->palette().color(QPalette::Base);
    const QStringList locked = {"ButtonFile", "ButtonWrHeader", "ButtonNewfile"};
    const QStringList usable = {"ButtonOpen", "ButtonExit"};

    const std::pair<const char*, std::function<void()>> stops[] = {
        {"box cleared", [&] { click("CheckBoxRun"); }},
        {"Exit", [&] { click("ButtonExit"); }},
        {"window closed", [&] { logger.close(); }},
    };
    for (const auto& [how, stop] : stops) {
        SCOPED_TRACE(how);
        if (!logger.isVisible()) show_logger();
        type("EditIntervall", " 60 ");
        click("CheckBoxRun");
        ASSERT_TRUE(running());
        EXPECT_EQ(logger.logger.interval_s, 60);
        EXPECT_TRUE(timer_active());
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return label().endsWith("Next Measure in 2 sec..."); }, 1000));
        for (QLineEdit* e : {interval, name}) {
            EXPECT_TRUE(e->isReadOnly());
            EXPECT_NE(e->palette().color(QPalette::Base), normal);
        }
        for (const QString& b : locked)
            EXPECT_FALSE(ctl<QPushButton>(b)->isEnabled()) << b.toStdString();
        for (const QString& b : usable)
            EXPECT_TRUE(ctl<QPushButton>(b)->isEnabled()) << b.toStdString();

        stop();
        EXPECT_FALSE(running());
        EXPECT_FALSE(timer_active());
        EXPECT_EQ(label(), "(Stopped)");
        for (QLineEdit* e : {interval, name}) {
            EXPECT_FALSE(e->isReadOnly());
            EXPECT_EQ(e->palette().color(QPalette::Base), normal);
        }
        for (const QString& b : locked)
            EXPECT_TRUE(ctl<QPushButton>(b)->isEnabled()) << b.toStdString();
        logger.logger.last_second = -1; // the same second shows its countdown again
    }
}

// The data directory of the settings proposes the file once; after that the
// operator's name stays, and the interval shows what the logger uses.
TEST_F(LoggerWindowTest, DataDirectoryProposesTheFileOnlyAtTheFirstOpening) {
    open_windows({});
    op_settings.data_dir.clear();
    ui::TTimerForm& logger = show_logger();
    EXPECT_EQ(ctl<QLineEdit>("EditFilename")->text(), "EditFilename");
    EXPECT_EQ(ctl<QLineEdit>("EditIntervall")->text(), "120");
    logger.hide();

    op_settings.data_dir = dir.path().string();
    logger.logger.interval_s = 300;
    show_logger();
    EXPECT_EQ(ctl<QLineEdit>("EditFilename")->text().toStdString(),
              path_join(dir.path().string(), "data.csv"));
    EXPECT_EQ(ctl<QLineEdit>("EditIntervall")->text(), "300");
    EXPECT_TRUE(op_settings.data_dir.empty());
    type("EditFilename", "mine.csv");
    type("EditIntervall", "77");
    logger.hide();

    show_logger();
    EXPECT_EQ(ctl<QLineEdit>("EditFilename")->text(), "mine.csv");
    EXPECT_EQ(ctl<QLineEdit>("EditIntervall")->text(), "300");
}

TEST_F(LoggerWindowTest, WriteHeaderAsksBeforeAppendingToAnExistingFile) {
    sim::SimBusConfig config = three_nodes();
    config.nodes.resize(1);
    open_windows(config);
    click("BitBtnScan");
    op_settings.csv_sep = ',';
    wall.set_wall_time(local(21, 4, 37));
    show_logger();
    type("EditFilename", QString::fromStdString(file));
    const std::string header = csv_header_line(at(21, 4, 37), ',') + "\r\n";
    ASSERT_EQ(header.substr(19, 7), ",[0101]");

    click("ButtonWrHeader"); // a new file: no question
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(file_content(file), header);

    dialogs.answer(ui::Answer::Cancel);
    click("ButtonWrHeader");
    EXPECT_EQ(file_content(file), header);
    dialogs.answer(ui::Answer::Yes);
    click("ButtonWrHeader");
    EXPECT_EQ(file_content(file), header + header);

    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 2u);
    for (const ui::ShownBox& b : shown) {
        EXPECT_EQ(b.kind, ui::ShownBox::Question);
        EXPECT_EQ(b.question, ui::QuestionKind::Confirmation);
        EXPECT_EQ(b.buttons, ui::Buttons::YesCancel);
        EXPECT_EQ(b.text.toStdString(), "File '" + file + "' already exits, continue anyway?");
    }
}

TEST_F(LoggerWindowTest, DeleteAndOpenNeedAnExistingFile) {
    open_windows({});
    show_logger();
    type("EditFilename", QString::fromStdString(file));
    for (const char* button : {"ButtonNewfile", "ButtonOpen"}) {
        SCOPED_TRACE(button);
        dialogs.clear();
        click(button);
        EXPECT_EQ(report_texts(),
                  QStringList{QString::fromStdString("File '" + file + "' not found!")});
        EXPECT_EQ(dialogs.shown().size(), 1u); // neither a question nor the desktop
        EXPECT_EQ(dialogs.reports()[0].level, ERR_ERROR);
    }

    std::ofstream(file) << "x";
    dialogs.clear();
    click("ButtonOpen");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ui::ShownBox::Open);
    EXPECT_EQ(dialogs.shown()[0].text.toStdString(), file);

    dialogs.clear();
    dialogs.answer(ui::Answer::Cancel);
    click("ButtonNewfile");
    EXPECT_TRUE(fs::exists(file));
    dialogs.answer(ui::Answer::Ok);
    click("ButtonNewfile");
    EXPECT_FALSE(fs::exists(file));
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text.toStdString(), "Delete File '" + file + "'?");
    EXPECT_EQ(shown[1].buttons, ui::Buttons::OkCancel);
    EXPECT_EQ(shown[1].question, ui::QuestionKind::Destructive); // Return keeps the file

    // A name that cannot be deleted (a directory with a file in it) says so.
    fs::create_directories(dir / "full" / "x");
    type("EditFilename", QString::fromStdString((dir / "full").string()));
    dialogs.clear();
    click("ButtonNewfile");
    EXPECT_EQ(report_texts(), QStringList{QString::fromStdString("Can't delete '" +
                                                                 (dir / "full").string() + "'")});
}

TEST_F(LoggerWindowTest, FileButtonOffersTheCurrentNameForSaving) {
    open_windows({});
    show_logger();
    type("EditFilename", "old.csv");
    dialogs.cancel_file();
    click("ButtonFile");
    EXPECT_EQ(ctl<QLineEdit>("EditFilename")->text(), "old.csv");
    dialogs.choose_file(QString::fromStdString(file));
    click("ButtonFile");
    EXPECT_EQ(ctl<QLineEdit>("EditFilename")->text().toStdString(), file);

    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 2u);
    const ui::SaveFileRequest& r = shown[0].request;
    EXPECT_EQ(shown[0].kind, ui::ShownBox::SaveFile);
    EXPECT_EQ(r.file, "old.csv");
    EXPECT_EQ(r.dir, ".");
    EXPECT_EQ(r.filters, "CSV (*.csv);;Textfile (*.txt)");
    EXPECT_TRUE(r.dir_must_exist);
    EXPECT_TRUE(shown[0].had_owner);
}

} // namespace

// The trend plots what the logging cycles measured: one line per node value,
// one plot per unit. A failed cycle breaks the lines, a click on a legend
// entry hides its line, and the plots can be saved as a picture.
TEST_F(LoggerWindowTest, TrendShowsTheCyclesWithGapsAndSavesAPicture) {
    open_windows(three_nodes());
    click("BitBtnScan");
    ui::TTrendForm* trend = windows->logger->trend();
    const std::string png = (dir / "trend.png").string();
    in_logger([&] {
        type("EditFilename", QString::fromStdString(file));
        type("EditIntervall", "60");
        click("ButtonTrend");
        EXPECT_TRUE(trend->isVisible());
        click("CheckBoxRun");
        auto cycle = [&](int minute) {
            const size_t before = trend->history().cycles();
            wall.set_wall_time(local(21, minute, 0));
            EXPECT_TRUE(QTest::qWaitFor([&] { return trend->history().cycles() > before; }, 2000))
                << minute;
        };
        cycle(5);
        driver->fail("FT_Write");
        cycle(6);
        driver->heal();
        cycle(7);
        dialogs.choose_file(QString::fromStdString(png));
        click("ButtonSavePng");
    });

    // It closed with the logger; opened again it shows what was logged.
    trend->show();
    QApplication::processEvents();
    ui::TTrendPlot* celsius = trend->plot({Quantity::Temperature, "\u00b0C"});
    ASSERT_NE(celsius, nullptr);
    ASSERT_NE(trend->plot({Quantity::Humidity, "%"}), nullptr);
    auto* legend = trend->findChild<QTreeWidget*>("Legend \u00b0C");
    ASSERT_NE(legend, nullptr);
    QStringList names;
    for (int i = 0; i < legend->topLevelItemCount(); ++i) names << legend->topLevelItem(i)->text(0);
    EXPECT_EQ(names, (QStringList{"[0101]", "[0102] oC", "[0103]"}));

    // No line reaches from before the failed cycle to after it.
    for (size_t s : celsius->shown_series())
        EXPECT_EQ(celsius->line_item(s)->path().toSubpathPolygons().size(), 2) << s;

    QTreeWidgetItem* first = legend->topLevelItem(0);
    first->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(celsius->line_item(0)->path().isEmpty());
    first->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(celsius->line_item(0)->path().isEmpty());

    QImage picture(QString::fromStdString(png));
    EXPECT_FALSE(picture.isNull());
    EXPECT_GT(picture.height(), 400);
    // A picture saved before is replaced; a file of someone else's is not.
    EXPECT_TRUE(trend->save_png(QString::fromStdString(png)));
    const std::string other = (dir / "photo.png").string();
    std::ofstream(other, std::ios::binary) << "\x89PNG\r\n\x1A\n a photo";
    EXPECT_FALSE(trend->save_png(QString::fromStdString(other)));
    EXPECT_EQ(test::file_content(other), "\x89PNG\r\n\x1A\n a photo");
    EXPECT_EQ(report_texts().back().toStdString(),
              "File '" + other + "' is not a trend picture of Selvane: it is left as it is");
    // The window of hours kept: 24 unless the operator chooses another.
    auto* hours = trend->findChild<QLineEdit*>("EditHours");
    ASSERT_NE(hours, nullptr);
    EXPECT_EQ(hours->text(), "24");
    hours->setText("2");
    emit hours->editingFinished();
    EXPECT_EQ(trend->history().window(), std::chrono::hours(2));
    EXPECT_EQ(trend->history().cycles(), 4u); // three cycles and the stop
}

// Runs action once cond holds, from inside whatever event loop runs then
// (the one a logging cycle waits in); gives up after a while.
void when(std::function<bool()> cond, std::function<void()> action) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, cond = std::move(cond), action = std::move(action),
                      until = QDeadlineTimer(ui::SHOW_DEADLINE)] {
                         if (!cond() && !until.hasExpired()) return;
                         poll->stop();
                         poll->deleteLater();
                         if (cond()) action();
                     });
    poll->start();
}

// A logging cycle measures without the progress dialog: while it runs the
// trend can be zoomed, followed again and closed, and stays where it was;
// the main window and the logger take no input, as under the dialog; the
// cycle's progress shows in the logger and in the trend's status line.
TEST_F(LoggerWindowTest, TrendStaysUsableWhileACycleMeasures) {
    open_windows(three_nodes());
    click("BitBtnScan");
    ui::TTrendForm* trend = windows->logger->trend();
    in_logger([&] {
        type("EditFilename", QString::fromStdString(file));
        type("EditIntervall", "60");
        click("ButtonTrend");
        trend->resize(500, 400);
        trend->move(40, 30);
        const QPoint placed = trend->pos();
        click("CheckBoxRun");
        wall.set_wall_time(local(21, 5, 0)); // a first cycle to zoom in on
        ASSERT_TRUE(QTest::qWaitFor([&] { return trend->history().cycles() == 1; }, 5000));
        JobHold hold; // the cycle's first job waits on the bus until released
        bool during = false;
        when([&] { return windows->logger->logger.cycle_running(); },
             [&] {
                 hold.wait_until_held();
                 during = true;
                 EXPECT_EQ(ui::shown_window("ProgressForm"), nullptr);
                 EXPECT_TRUE(ctl<QPushButton>("ButtonCancelCycle")->isEnabled());
                 EXPECT_TRUE(trend->findChild<QLabel*>("LabelStatus")
                                 ->text()
                                 .startsWith("Logger: measuring all nodes... "));
                 click("ButtonFollow"); // the trend takes input
                 EXPECT_FALSE(trend->following());
                 QSignalSpy measure(find<QPushButton>("BitBtnMeasureAll"), &QPushButton::clicked);
                 QTest::mouseClick(find<QPushButton>("BitBtnMeasureAll"), Qt::LeftButton);
                 QTest::mouseClick(ctl<QPushButton>("ButtonExit"), Qt::LeftButton);
                 windows->main->close();
                 EXPECT_EQ(measure.count(), 0) << "the main window takes no input";
                 EXPECT_TRUE(windows->logger->isVisible()) << "nor does the logger";
                 EXPECT_TRUE(windows->main->isVisible());
                 hold.release();
             });
        wall.set_wall_time(local(21, 6, 0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return trend->history().cycles() == 2; }, 5000));
        EXPECT_TRUE(during);
        EXPECT_EQ(trend->pos(), placed);
        EXPECT_FALSE(trend->following()) << "the newest cycle leaves the view where it is";
        EXPECT_EQ(trend->findChild<QLabel*>("LabelStatus")->text(),
                  "Cycle 07.12.2026 21:06:00: 3 of 3 nodes measured");
        EXPECT_EQ(ctl<QProgressBar>("ProgressCycle")->value(), 100);
        EXPECT_FALSE(ctl<QPushButton>("ButtonCancelCycle")->isEnabled());
        EXPECT_NE(file_content(file).find("\r\n07.12.2026 21:06:00;9,6"), std::string::npos);

        // Closing the trend while a cycle runs.
        JobHold again;
        when([&] { return windows->logger->logger.cycle_running(); },
             [&] {
                 again.wait_until_held();
                 click("ButtonClose");
                 again.release();
             });
        wall.set_wall_time(local(21, 7, 0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return trend->history().cycles() == 3; }, 5000));
        EXPECT_FALSE(trend->isVisible());
    });
}

// The logger's Cancel, or Escape in the logger, ends the cycle's measuring
// as the progress dialog's would; the line is still written.
TEST_F(LoggerWindowTest, CancelOrEscapeEndsTheCycle) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        open_windows(three_nodes());
        click("BitBtnScan");
        ui::TTrendForm* trend = windows->logger->trend();
        in_logger([&] {
            type("EditFilename", QString::fromStdString(file));
            type("EditIntervall", "60");
            click("CheckBoxRun");
            JobHold hold;
            when([&] { return windows->logger->logger.cycle_running(); },
                 [&] {
                     hold.wait_until_held();
                     if (escape)
                         QTest::keyClick(windows->logger, Qt::Key_Escape);
                     else
                         click("ButtonCancelCycle");
                     EXPECT_TRUE(windows->logger->isVisible()) << "Escape does not close it";
                     hold.release();
                 });
            wall.set_wall_time(local(21, 5, 0));
            ASSERT_TRUE(QTest::qWaitFor([&] { return trend->history().cycles() == 1; }, 5000));
            EXPECT_TRUE(trend->findChild<QLabel*>("LabelStatus")->text().endsWith(", cancelled"));
            EXPECT_EQ(terminal().count("*** CANCEL ***"), 1);
            EXPECT_TRUE(running());
        });
        windows.reset();
        fs::remove(file);
    }
}
