#include "diag/sound.h"
#include "ui/progress_form.h"
#include "ui_test.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace selvane::test {
namespace {

using ui::Answer;
using ui::ShownBox;

// One temperature node whose measurement trigger fails on RTS: the link
// reports it from the worker, which waits there until the box is confirmed.
sim::SimBusConfig rts_fails() {
    sim::SimBusConfig bus;
    bus.nodes = {temperature_node(0x1234)};
    bus.fail = {{"FT_SetRts", 0}};
    return bus;
}

class ProgressFormTest : public UiTest {
  protected:
    void SetUp() override {
        start_windows(rts_fails());
        click("BitBtnScanAll");
        sounds_before = sounds.sounds().size();
    }
    ui::TProgressForm& progress() { return *windows->progress; }
    std::vector<SysSound> new_sounds() {
        auto all = sounds.sounds();
        return {all.begin() + static_cast<long>(sounds_before), all.end()};
    }
    size_t sounds_before = 0;
};

TEST_F(ProgressFormTest, ShowsOneJobAndClosesWithItsResult) {
    bool seen = false;
    when_shown("ProgressForm", [&seen](QWidget* w) {
        seen = true;
        EXPECT_EQ(w->windowTitle(), "Progress");
        EXPECT_EQ(w->findChild<QPushButton*>("ButtonCancel")->text(), "Cancel");
        EXPECT_EQ(w->findChild<QProgressBar*>("CGaugeProzent")->maximum(), 100);
        EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
    });
    EXPECT_EQ(progress().run_job(BK_CMD_READ_USER, 0), BK_RC_OK);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(progress().isVisible());
    EXPECT_EQ(progress().result, BK_RC_OK);
    EXPECT_EQ(new_sounds(), std::vector<SysSound>{SysSound::Ok});
}

// Escape is the operator's Cancel; the dialog still waits for the job's end.
TEST_F(ProgressFormTest, NeitherEscapeNorCloseEndsTheDialogBeforeItsJob) {
    dialogs.on_report = [this](const ShownBox&) {
        // The worker waits on this report, so the job is still running.
        QTest::keyClick(&progress(), Qt::Key_Escape);
        progress().close();
        EXPECT_TRUE(progress().isVisible());
        EXPECT_EQ(bk_get_result(), BK_RC_BUSY);
    };
    EXPECT_EQ(progress().run_job(BK_CMD_MEASURE, 0), BK_RC_CANCEL);
    EXPECT_EQ(dialogs.reports().size(), 1u);
    EXPECT_FALSE(progress().isVisible());
}

TEST_F(ProgressFormTest, CancelEndsTheJobWithTheErrorSound) {
    dialogs.on_report = [this](const ShownBox&) {
        QTest::mouseClick(progress().findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
    };
    EXPECT_EQ(progress().run_job(BK_CMD_MEASURE, BK_ALL_NODES), BK_RC_CANCEL);
    EXPECT_FALSE(progress().isVisible());
    EXPECT_EQ(new_sounds(), std::vector<SysSound>{SysSound::Hand});
    EXPECT_TRUE(terminal().contains("*** CANCEL ***"));
}

TEST_F(ProgressFormTest, RunWithoutDialogWaitsWithTheWaitCursorAndStillShowsReports) {
    Qt::CursorShape during = Qt::ArrowCursor;
    dialogs.on_report = [&during](const ShownBox&) {
        if (QApplication::overrideCursor()) during = QApplication::overrideCursor()->shape();
    };
    EXPECT_EQ(progress().RunWithoutDialog(BK_CMD_MEASURE, 0), BK_RC_OK);
    EXPECT_EQ(progress().result, BK_RC_OK);
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(progress().isVisible());
    EXPECT_EQ(dialogs.reports().size(), 1u);
    EXPECT_EQ(new_sounds(), std::vector<SysSound>{SysSound::Ok});
}

// Three temperature nodes: each needs its type, coefficients and user data.
sim::SimBusConfig three_nodes() {
    sim::SimBusConfig bus;
    bus.nodes = {temperature_node(0x0101), temperature_node(0x0102), temperature_node(0x0103)};
    return bus;
}

class OperationTest : public UiTest {
  protected:
    ui::TProgressForm& progress() { return *windows->progress; }
    int count(const QString& line) { return static_cast<int>(terminal().count(line)); }
};

// The engine tells the window of a job's end: the dialog does not wait for
// its timer to find out.
TEST_F(OperationTest, TheDialogClosesWhenTheLastJobEndsNotAtItsNextTick) {
    start_windows(three_nodes());
    ui::ui_timing.progress_ms = 3600 * 1000;
    QSignalSpy ticks(progress().findChild<QTimer*>("Timer1"), &QTimer::timeout);
    int shown = 0;
    when_shown("ProgressForm", [&shown](QWidget*) { ++shown; });
    click("BitBtnScanAll");
    EXPECT_EQ(ticks.count(), 0);
    EXPECT_EQ(shown, 1) << "one dialog for the whole operation";
    EXPECT_FALSE(progress().isVisible());
    EXPECT_EQ(lines("ListBoxNodes").size(), 3);
    EXPECT_EQ(count("Read Type of Adr. 0103"), 1);
}

// The bar runs once from 0 to 100 over the scan and every node's reads.
TEST_F(OperationTest, TheBarShowsTheWholeOperation) {
    start_windows(three_nodes());
    std::vector<int> values;
    QObject::connect(progress().findChild<QProgressBar*>("CGaugeProzent"),
                     &QProgressBar::valueChanged, [&values](int v) { values.push_back(v); });
    click("BitBtnScanAll");
    ASSERT_FALSE(values.empty());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << ::testing::PrintToString(values);
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 100);
    EXPECT_GE(values.size(), 10u) << "each of the ten jobs moves the bar";
}

struct CancelCase {
    const char* what;
    const char* button;
    const char* held;      // the line of the job the cancel reaches
    const char* not_shown; // a line of a later job, which must not run
};

// One Cancel or one Escape ends the button's whole operation after the
// running job, whether or not that job has a checkpoint of its own.
TEST_F(OperationTest, OneCancelEndsTheWholeOperation) {
    const CancelCase cases[] = {
        {"reading the first type", "BitBtnScanAll", "Read Type of Adr. 0101",
         "Read Coeff[2] of Adr. 0101"},
        {"measuring", "BitBtnMeasureAll", "Measure 3 Sensors (800 msec)",
         "No.0: Raw:34000 -> 9.6314 oC"},
    };
    for (const CancelCase& c : cases) {
        for (bool escape : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (escape ? ", Escape" : ", Cancel"));
            start_windows(three_nodes());
            if (c.button == std::string("BitBtnScanAll")) {
                click("BitBtnScan");
                dialogs.answer(Answer::No); // complete the data only
            } else {
                click("BitBtnScanAll");
            }
            terminal();
            JobHold hold;
            when_shown("ProgressForm", [&](QWidget* w) {
                hold.wait_until_held();
                if (escape)
                    QTest::keyClick(w, Qt::Key_Escape);
                else
                    QTest::mouseClick(w->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
                hold.release();
            });
            const size_t sounds_before = sounds.sounds().size();
            click(c.button);
            EXPECT_FALSE(progress().isVisible());
            QStringList term = terminal();
            EXPECT_TRUE(term.contains(c.held)) << term.join('\n').toStdString();
            EXPECT_FALSE(term.contains(c.not_shown)) << term.join('\n').toStdString();
            EXPECT_EQ(term.count("*** CANCEL ***"), 1) << term.join('\n').toStdString();
            EXPECT_EQ(term.last(), "*** CANCEL ***");
            auto all = sounds.sounds();
            EXPECT_EQ(
                std::vector<SysSound>(all.begin() + static_cast<long>(sounds_before), all.end()),
                std::vector<SysSound>{SysSound::Hand});
        }
    }
}

TEST(ResultSound, TellsSuccessFailureAndEverythingElseApart) {
    EXPECT_EQ(job_result_sound(BK_RC_OK), SysSound::Ok);
    EXPECT_EQ(job_result_sound(BK_RC_CANCEL), SysSound::Hand);
    EXPECT_EQ(job_result_sound(BK_RC_ERROR), SysSound::Hand);
    EXPECT_EQ(job_result_sound(0), SysSound::Asterisk);
}

} // namespace
} // namespace selvane::test
