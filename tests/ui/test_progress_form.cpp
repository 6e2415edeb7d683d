#include "diag/sound.h"
#include "ui/progress_form.h"
#include "ui_test.h"

#include <QProgressBar>
#include <QPushButton>

namespace selvane::test {
namespace {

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

TEST(ResultSound, TellsSuccessFailureAndEverythingElseApart) {
    EXPECT_EQ(job_result_sound(BK_RC_OK), SysSound::Ok);
    EXPECT_EQ(job_result_sound(BK_RC_CANCEL), SysSound::Hand);
    EXPECT_EQ(job_result_sound(BK_RC_ERROR), SysSound::Hand);
    EXPECT_EQ(job_result_sound(0), SysSound::Asterisk);
}

} // namespace
} // namespace selvane::test
