#include "diag/report.h"
#include "ui_test.h"

#include <QPushButton>
#include <QTimer>

namespace selvane::test {
namespace {

using ui::ShownBox;

class ReportBoxTest : public UiTest {};

TEST_F(ReportBoxTest, AWorkerReportBlocksItsJobWhileTheWindowsRun) {
    sim::SimBusConfig bus;
    bus.nodes = {temperature_node(0x1234)};
    bus.fail = {{"FT_SetRts", 0}};
    start_windows(bus);
    click("BitBtnScanAll");
    bool job_waited = false;
    bool terminal_ran = false;
    dialogs.on_report = [&](const ShownBox&) {
        job_waited = bk_get_result() == BK_RC_BUSY;
        // The terminal timer keeps draining while the box is up.
        terminal_ran = QTest::qWaitFor(
            [this] { return lines("ListBoxTerminal").last().startsWith("Measure 1 Sensors"); },
            2000);
    };
    click("BitBtnMeasureAll");
    ASSERT_EQ(dialogs.reports().size(), 1u);
    ShownBox box = dialogs.reports()[0];
    EXPECT_EQ(box.text, "SetRTS failed! (CRTS)");
    EXPECT_EQ(box.level, ERR_ERROR);
    // No window owns a box from the worker: the caption names the program.
    EXPECT_EQ(box.caption.toStdString(), program_path().substr(0, 100) + " - Error");
    EXPECT_FALSE(box.had_owner);
    EXPECT_TRUE(job_waited);
    EXPECT_TRUE(terminal_ran);
}

TEST_F(ReportBoxTest, AReportFromAnActiveWindowIsOwnedByIt) {
    start_windows({});
    main().activateWindow();
    QApplication::setActiveWindow(&main());
    err_report(ERR_WARNING, "careful %d", 1);
    ShownBox box = dialogs.reports().at(0);
    EXPECT_EQ(box.caption, "Warning");
    EXPECT_EQ(box.text, "careful 1");
    EXPECT_TRUE(box.had_owner);
}

// Return answers a real question with its default button: where OK would
// destroy data, that is Cancel.
TEST_F(ReportBoxTest, ReturnOnADestructiveQuestionKeepsTheData) {
    ui::QtOperatorDialogs real;
    const struct {
        ui::QuestionKind kind;
        ui::Answer on_return;
    } cases[] = {{ui::QuestionKind::Destructive, ui::Answer::Cancel},
                 {ui::QuestionKind::Confirmation, ui::Answer::Ok}};
    for (const auto& c : cases) {
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        });
        EXPECT_EQ(real.ask(nullptr, c.kind, ui::Buttons::OkCancel, "Delete File 'x'?"),
                  c.on_return);
    }
}

// Closing a real question (Escape) is told apart from its negative button.
TEST_F(ReportBoxTest, EscapeOnAQuestionChoosesNoButton) {
    ui::QtOperatorDialogs real;
    const struct {
        const char* how;
        ui::Answer answer;
    } cases[] = {{"Escape", ui::Answer::Closed}, {"&No", ui::Answer::No}, {"OK", ui::Answer::Ok}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QTimer::singleShot(0, [&c] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            if (c.answer == ui::Answer::Closed) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (auto* b : box->findChildren<QPushButton*>())
                if (b->text() == c.how && b->isVisible()) b->click();
        });
        EXPECT_EQ(real.ask(nullptr, ui::QuestionKind::Confirmation, ui::Buttons::NoOk,
                           "OK to full Rescan or only complete data?"),
                  c.answer);
    }
}

TEST_F(ReportBoxTest, FatalEndsTheProgramAfterTheBox) {
    EXPECT_EXIT(
        {
            err_report(ERR_FATAL, "the end");
            std::exit(0);
        },
        testing::ExitedWithCode(255), "");
}

} // namespace
} // namespace selvane::test
