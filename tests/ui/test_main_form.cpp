#include "diag/report.h"
#include "diag/sound.h"
#include "diag/term.h"
#include "support/test_support.h"
#include "ui/main_form.h"
#include "ui/node_list_delegate.h"
#include "ui/tarn_clipboard.h"
#include "ui_test.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <unistd.h>

namespace selvane::test {
namespace {

using ui::Answer;
using ui::ShownBox;

// Two nodes: a temperature node with its user data, and a node that was
// never initialised (type FFFF, shown as <NEW>).
sim::SimBusConfig two_nodes() {
    sim::SimBusConfig bus;
    sim::SimNodeConfig hall = temperature_node(0x1234);
    hall.pos = 2;
    hall.descr = "Hall";
    sim::SimNodeConfig fresh;
    fresh.adr = 0x0042;
    fresh.pos = 1;
    bus.nodes = {hall, fresh};
    return bus;
}

class MainFormTest : public UiTest {
  protected:
    // Which of the action buttons can be pressed, in column order.
    std::string enabled() {
        std::string out;
        for (const char* name : {"BitBtnScan", "BitBtnScanAll", "BitBtnPar", "BitBtnMeasureSingle",
                                 "BitBtnMeasureAll", "BitBtnTime", "BitBtnSysPar", "BitBtnSystem"})
            out += find<QPushButton>(name)->isEnabled() ? '1' : '0';
        return out;
    }
};

TEST_F(MainFormTest, StartsWithOnlyTheScanButtonsAndTheHintLine) {
    start_windows(two_nodes());
    EXPECT_EQ(main().windowTitle(), "Selvane - V1.50");
    EXPECT_EQ(enabled(), "11000000");
    EXPECT_EQ(find<QLabel>("LabelMode")->text(), "");
    EXPECT_FALSE(find<QCheckBox>("CheckBoxSystem")->isVisible());
    for (const char* name : {"BitBtnSysPar", "BitBtnSystem", "BitBtnTestPar", "BitBtnSetup"})
        EXPECT_FALSE(find<QWidget>(name)->isVisible()) << name;
    EXPECT_TRUE(find<QPushButton>("BitBtnExit")->isDefault());
    EXPECT_EQ(lines("ListBoxNodes"), QStringList());
    EXPECT_EQ(lines("ListBoxTerminal"),
              QStringList{"Click on any line (in 'Nodes' / 'Terminal') to add to Clipboard.."});
    EXPECT_EQ(find<QTimer>("TimerTerminal")->isActive(), true);
    EXPECT_TRUE(dialogs.shown().empty());
}

struct ModeCase {
    std::vector<std::string> args;
    int op_mode;
    const char* label;
    QStringList errors;
};

TEST_F(MainFormTest, ModeSwitchesSelectTheModeAndReportEverythingElse) {
    const ModeCase cases[] = {
        {{"-mQARTUNE"}, 3, "<QARTUNE MODE>", {}},
        {{"-mqartune"}, 3, "<QARTUNE MODE>", {}},
        {{"-m VELDORN"}, 1, "<VELDORN MODE>", {}},
        {{"-m\t\x01VELDORN"}, 1, "<VELDORN MODE>", {}},
        {{"-mVELDORN", "-mQARTUNE"}, 3, "<QARTUNE MODE>", {}},
        {{"-m", "QARTUNE"}, 0, "", {"Unknown Argument: '-m'", "Unknown Argument: 'QARTUNE'"}},
        {{"-mVELDORNX"}, 0, "", {"Unknown Argument: '-mVELDORNX'"}},
        {{"-mQARTUNE", "x"}, 3, "<QARTUNE MODE>", {"Unknown Argument: 'x'"}},
    };
    for (const ModeCase& c : cases) {
        dialogs.clear();
        start_windows(two_nodes(), c.args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(main().op_mode, c.op_mode);
        EXPECT_EQ(find<QLabel>("LabelMode")->text(), c.label);
        EXPECT_EQ(find<QCheckBox>("CheckBoxSystem")->isVisible(), c.op_mode != 0);
        EXPECT_EQ(report_texts(), c.errors);
        for (const ShownBox& b : dialogs.reports()) EXPECT_EQ(b.level, ERR_ERROR);
    }
}

// The program reads the mode switches, then starts the engine, and ends when
// that fails.
TEST_F(MainFormTest, NoAdapterMeansNoEngine) {
    sim::SimBusConfig bus;
    bus.adapters = {};
    install(bus);
    windows = std::make_unique<ui::SelvaneWindows>(std::vector<std::string>{"-mX"});
    EXPECT_EQ(bk_start(), -1);
    EXPECT_EQ(report_texts(),
              (QStringList{"Unknown Argument: '-mX'", "No Interface 'Seriell-ZX' found!"}));
}

TEST_F(MainFormTest, SettingsComeFromConfigIniWhenTheWindowIsFirstShown) {
    TempDir dir;
    std::ofstream(dir / "config.ini") << "/srv/data\n/srv/reports\n,\n";
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    install(two_nodes());
    windows = std::make_unique<ui::SelvaneWindows>(std::vector<std::string>{});
    EXPECT_EQ(op_settings.csv_sep, ';') << "read before the window shows";
    main().show();
    EXPECT_EQ(chdir(before), 0);
    EXPECT_EQ(op_settings.data_dir, "/srv/data");
    EXPECT_EQ(op_settings.report_dir, "/srv/reports");
    EXPECT_EQ(op_settings.csv_sep, ',');
}

TEST_F(MainFormTest, ScanFastListsTheNodesAndAFailedScanEmptiesTheList) {
    start_windows(two_nodes());
    measured_flag = 1;
    click("BitBtnScan");
    EXPECT_EQ(measured_flag, 0);
    EXPECT_EQ(lines("ListBoxNodes"), (QStringList{"[0042] (Type: ??\?)", "[1234] (Type: ??\?)"}));
    EXPECT_EQ(enabled(), "11001100");
    QStringList term = terminal();
    EXPECT_TRUE(term.contains("Found 2 Sensors")) << term.join('\n').toStdString();

    driver->fail("FT_Write");
    click("BitBtnScan");
    EXPECT_EQ(lines("ListBoxNodes"), QStringList());
    EXPECT_EQ(enabled(), "11000000");
}

TEST_F(MainFormTest, ScanAllOnAnEmptyTableScansWithoutAskingAndCompletesEveryNode) {
    start_windows(two_nodes());
    click("BitBtnScanAll");
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(lines("ListBoxNodes"),
              (QStringList{"[0042] <NEW> P:1", "[1234] CaloraEX (old) V1.0 P:2 'Hall'"}));
    EXPECT_EQ(enabled(), "11001100") << "no node selected";
}

TEST_F(MainFormTest, ScanAllAsksBeforeARescan) {
    start_windows(two_nodes());
    click("BitBtnScan");
    dialogs.answer(Answer::No); // only complete the data
    click("BitBtnScanAll");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "OK to full Rescan or only complete data?");
    EXPECT_EQ(dialogs.shown()[0].buttons, ui::Buttons::NoOk);
    EXPECT_EQ(lines("ListBoxNodes")[1], "[1234] CaloraEX (old) V1.0 P:2 'Hall'");

    dialogs.answer(Answer::Ok); // a full rescan forgets what was read
    click("BitBtnScanAll");
    EXPECT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(lines("ListBoxNodes")[1], "[1234] CaloraEX (old) V1.0 P:2 'Hall'");
}

// Escape (or the close box) on the question is neither a rescan nor "only
// complete data": no bus job starts.
TEST_F(MainFormTest, ScanAllQuestionClosedStartsNoJob) {
    start_windows(two_nodes());
    click("BitBtnScan");
    const QStringList before = terminal();
    const size_t beeps = sounds.sounds().size(); // every job's end sounds
    dialogs.answer(Answer::Closed);
    click("BitBtnScanAll");
    EXPECT_EQ(sounds.sounds().size(), beeps);
    EXPECT_EQ(terminal(), before);
    EXPECT_EQ(lines("ListBoxNodes"), (QStringList{"[0042] (Type: ??\?)", "[1234] (Type: ??\?)"}));
    EXPECT_EQ(dialogs.shown().size(), 1u);
}

// The window system can close the main window while the progress dialog
// blocks it; the program waits for the job instead of stopping the engine under it.
TEST_F(MainFormTest, TheWindowStaysWhileAJobRuns) {
    start_windows(two_nodes());
    bool closed = false;
    QObject::connect(&main(), &ui::TMain::closed, [&closed] { closed = true; });
    JobHold hold;
    when_shown("ProgressForm", [&](QWidget*) {
        hold.wait_until_held();
        main().close();
        EXPECT_TRUE(main().isVisible());
        hold.release();
    });
    click("BitBtnScan");
    EXPECT_FALSE(closed);
    EXPECT_EQ(lines("ListBoxNodes").size(), 2);
    main().close();
    EXPECT_TRUE(closed);
}

TEST_F(MainFormTest, ScanAllAfterAFailedJobOnlyCompletesWhenItRescans) {
    start_windows(two_nodes());
    click("BitBtnScan");
    driver->fail("FT_Write");
    click("BitBtnMeasureAll"); // its first type read fails
    driver->heal();
    dialogs.answer(Answer::No);
    click("BitBtnScanAll");
    EXPECT_EQ(lines("ListBoxNodes"), (QStringList{"[0042] (Type: ??\?)", "[1234] (Type: ??\?)"}));
    dialogs.answer(Answer::Ok);
    click("BitBtnScanAll");
    EXPECT_EQ(lines("ListBoxNodes"),
              (QStringList{"[0042] <NEW> P:1", "[1234] CaloraEX (old) V1.0 P:2 'Hall'"}));
}

TEST_F(MainFormTest, ClickingANodeOfUnknownTypeReadsTheTypeBeforeCopying) {
    start_windows(two_nodes());
    click("BitBtnScan");
    click_line("ListBoxNodes", 1);
    EXPECT_EQ(lines("ListBoxNodes")[1], "[1234] CaloraEX (old) V1.0");
    EXPECT_FALSE(windows->clipboard->isVisible()) << "the type read copies nothing";
    EXPECT_EQ(enabled(), "11111100");
    EXPECT_EQ(bk_bustarn.sel_index, 1);

    click_line("ListBoxNodes", 1); // the same line again copies it
    EXPECT_TRUE(windows->clipboard->isVisible());
    EXPECT_EQ(windows->clipboard->text(), "[1234] CaloraEX (old) V1.0");
    EXPECT_EQ(sounds.sounds().back(), SysSound::Exclamation);

    click_line("ListBoxNodes", 0); // type FFFF is known, though not catalogued
    EXPECT_EQ(enabled(), "11111100");
    EXPECT_EQ(windows->clipboard->text(), "[1234] CaloraEX (old) V1.0");
    click_line("ListBoxNodes", 0);
    EXPECT_EQ(windows->clipboard->text(), "[1234] CaloraEX (old) V1.0\n[0042] <NEW>");
}

TEST_F(MainFormTest, TheKeyboardSelectsNodesLikeAClick) {
    start_windows(two_nodes());
    click("BitBtnScanAll");
    auto* list = find<QListWidget>("ListBoxNodes");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(bk_bustarn.sel_index, 1);
    EXPECT_EQ(windows->clipboard->text(),
              "[0042] <NEW> P:1\n[1234] CaloraEX (old) V1.0 P:2 'Hall'");
}

TEST_F(MainFormTest, ClosedClipboardKeepsCollectingButStaysClosed) {
    start_windows(two_nodes());
    click("BitBtnScan");
    ASSERT_GE(terminal().size(), 2); // the scan's first line, not left to the timer
    click_line("ListBoxTerminal", 0);
    EXPECT_TRUE(windows->clipboard->isVisible());
    windows->clipboard->close();
    click_line("ListBoxTerminal", 1);
    EXPECT_FALSE(windows->clipboard->isVisible());
    EXPECT_EQ(
        windows->clipboard->text(),
        "Click on any line (in 'Nodes' / 'Terminal') to add to Clipboard..\nScan Tarn-Bus...");
}

TEST_F(MainFormTest, TerminalKeepsTheLatestSixtyLines) {
    start_windows(two_nodes());
    for (int i = 1; i <= 60; ++i) main().AddTerminalLine(QString::number(i));
    QStringList all = lines("ListBoxTerminal");
    EXPECT_EQ(all.size(), 61);
    EXPECT_TRUE(all.front().startsWith("Click on any line"));
    main().AddTerminalLine("61");
    EXPECT_EQ(lines("ListBoxTerminal").front(), "1");
    main().AddTerminalLine("62");
    all = lines("ListBoxTerminal");
    EXPECT_EQ(all.size(), 61);
    EXPECT_EQ(all.front(), "2");
    EXPECT_EQ(all.back(), "62");
    EXPECT_EQ(main().term_count, 60);
}

TEST_F(MainFormTest, TerminalTakesLongLinesInPiecesAndStopsAtAnEmptyLine) {
    start_windows(two_nodes());
    term_printf("%s\nfirst\n\nafter the empty line\n", std::string(130, 'x').c_str());
    QStringList term = terminal(1);
    EXPECT_EQ(term.mid(1), (QStringList{QString(120, 'x'), QString(10, 'x'), "first"}))
        << "the empty line ends this tick";
    term = terminal(1);
    EXPECT_EQ(term.last(), "after the empty line");
}

TEST_F(MainFormTest, MeasureAllShowsEveryReadingAndMeasureSelOneNode) {
    start_windows(two_nodes());
    click("BitBtnScan");
    click("BitBtnMeasureAll"); // completes every node's data first
    EXPECT_EQ(lines("ListBoxNodes"),
              (QStringList{"[0042] <NEW> P:1", "[1234] CaloraEX (old) V1.0 P:2 'Hall' 9.6314 oC"}));
    EXPECT_EQ(measured_flag, 1);
    EXPECT_EQ(bk_bustarn.sel_index, -1) << "the selection is restored";

    click_line("ListBoxNodes", 1);
    click("BitBtnMeasureSingle");
    EXPECT_EQ(bk_bustarn.sel_index, 1);
    EXPECT_TRUE(terminal().contains("No.1: Raw:34000 -> 9.6314 oC"));
}

// A humidity node whose humidity word reads FFFF, the sensor's error: the
// list shows "Error" in red in place of the number, and measuring another
// node leaves its reading (and the error mark) in place.
TEST_F(MainFormTest, SensorErrorsShowInRedAndMeasureSelKeepsTheOtherReadings) {
    sim::SimBusConfig bus;
    sim::SimNodeConfig humid;
    humid.adr = 0x0788;
    humid.type = 0x0400;
    humid.raw = {{0x90, 0x65, 0xFF, 0xFF}};
    bus.nodes = {temperature_node(0x1234), humid};
    start_windows(bus);
    click("BitBtnScan");
    click("BitBtnMeasureAll");
    const QStringList measured = {"[0788] HYDRIX_NODE SHT P:-1 22.8631,Error oC,rH",
                                  "[1234] CaloraEX (old) V1.0 P:-1 9.6314 oC"};
    EXPECT_EQ(lines("ListBoxNodes"), measured);
    auto* list = find<QListWidget>("ListBoxNodes");
    const QVariantList marks = list->item(0)->data(ui::ERROR_SPANS_ROLE).toList();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(lines("ListBoxNodes")[0].mid(marks[0].toPoint().x(), marks[0].toPoint().y()),
              "Error");
    EXPECT_TRUE(list->item(1)->data(ui::ERROR_SPANS_ROLE).toList().isEmpty());
    const QImage shown = list->viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(red, 10) << "the error mark is drawn in red";

    click_line("ListBoxNodes", 1);
    click("BitBtnMeasureSingle");
    EXPECT_EQ(lines("ListBoxNodes"), measured);
}

class UserParamTest : public MainFormTest {
  protected:
    // Opens "User Param..." for node row and types pos and descr into the dialog.
    void edit_user_params(int row, const QString& pos, const QString& descr) {
        click_line("ListBoxNodes", row);
        when_shown("ParamForm", [pos, descr](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("EditPos")->setText(pos);
            dialog->findChild<QLineEdit*>("EditDescr")->setText(descr);
            QTest::mouseClick(dialog->findChild<QPushButton*>("ButtonTransfer"), Qt::LeftButton);
        });
        click("BitBtnPar");
    }
};

TEST_F(UserParamTest, WritesTheEditedUserDataToTheNode) {
    start_windows(two_nodes());
    click("BitBtnScanAll");
    edit_user_params(1, "7", "Hall Nord");
    EXPECT_EQ(lines("ListBoxNodes")[1], "[1234] CaloraEX (old) V1.0 P:7 'Hall Nord'");
    EXPECT_TRUE(dialogs.shown().empty());
    // The node keeps them: a fresh read gives the same.
    bk_bustarn.knoten[1].user_rd_flag = 0;
    click("BitBtnScanAll");
    EXPECT_EQ(lines("ListBoxNodes")[1], "[1234] CaloraEX (old) V1.0 P:7 'Hall Nord'");
}

TEST_F(UserParamTest, TransferFailedOffersRetryAndCancelMarksTheDataUnread) {
    auto bus = two_nodes();
    start_windows(bus);
    click("BitBtnScanAll");
    driver->fail("FT_Write");
    dialogs.answer(Answer::Retry);
    dialogs.answer(Answer::Cancel);
    edit_user_params(1, "7", "Hall");
    auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 2u);
    for (const ShownBox& b : shown) {
        EXPECT_EQ(b.text, "Transfer failed!");
        EXPECT_EQ(b.buttons, ui::Buttons::CancelRetry);
        EXPECT_EQ(b.question, ui::QuestionKind::Error);
    }
    EXPECT_EQ(bk_bustarn.knoten[1].user_rd_flag, 0);
    EXPECT_EQ(bk_bustarn.knoten[1].coeff_rd_flag, 0);

    // The next "User Param..." reads the user data again before the dialog opens.
    driver->heal();
    QString shown_pos;
    when_shown("ParamForm", [&shown_pos](QWidget* dialog) {
        shown_pos = dialog->findChild<QLineEdit*>("EditPos")->text();
        QTest::mouseClick(dialog->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
    });
    click("BitBtnPar");
    EXPECT_EQ(shown_pos, "2");
    EXPECT_EQ(bk_bustarn.knoten[1].user_rd_flag, 1);
}

TEST_F(UserParamTest, NothingIsWrittenWhenNothingChanged) {
    start_windows(two_nodes());
    click("BitBtnScanAll");
    driver->fail("FT_Write"); // a write would fail and ask
    edit_user_params(1, "2", "Hall");
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(MainFormTest, SystemModeShowsTheSystemControls) {
    start_windows(two_nodes(), {"-mVELDORN"});
    click("CheckBoxSystem");
    for (const char* name :
         {"BitBtnSysPar", "BitBtnSystem", "BitBtnTestPar", "BitBtnSetup", "ShapeSystem"})
        EXPECT_TRUE(find<QWidget>(name)->isVisible()) << name;
    EXPECT_EQ(enabled(), "11000000");
    click("BitBtnScanAll");
    EXPECT_EQ(enabled(), "11001100");
    click_line("ListBoxNodes", 1);
    EXPECT_EQ(enabled(), "11111111");

    click("BitBtnTestPar");
    QStringList term = terminal();
    EXPECT_TRUE(term.last().startsWith("Test time: ")) << term.join('\n').toStdString();

    click("CheckBoxSystem");
    EXPECT_FALSE(find<QWidget>("BitBtnSysPar")->isVisible());
    EXPECT_FALSE(find<QWidget>("ShapeSystem")->isVisible());
}

TEST_F(MainFormTest, UserModeKeepsTheSystemButtonsDisabled) {
    start_windows(two_nodes());
    click("BitBtnScanAll");
    click_line("ListBoxNodes", 1);
    EXPECT_EQ(enabled(), "11111100");
}

// The program stops the engine once the window has closed.
TEST_F(MainFormTest, ExitClosesTheWindow) {
    start_windows(two_nodes());
    bool closed = false;
    QObject::connect(&main(), &ui::TMain::closed, [&closed] { closed = true; });
    click("BitBtnExit");
    EXPECT_TRUE(closed);
    EXPECT_FALSE(main().isVisible());
    EXPECT_EQ(bk_get_cmd(), BK_CMD_NONE) << "no job left running";
}

} // namespace
} // namespace selvane::test
