// Every window fits the screen it shows on, whatever the screen's size and
// scale: ctest runs the ScreenFit tests also on a 1280 x 800 screen at scale
// 1 and at scale 2 (which leaves 640 x 400). The main window, the logger,
// its trend and the clipboard come back where the operator left them.

#include "sim/sim_config.h"
#include "ui/tarn_clipboard.h"
#include "ui/timer_form.h"
#include "ui/trend_form.h"
#include "ui_test.h"

#include <QDialog>
#include <QPushButton>
#include <QScreen>

namespace selvane::test {
namespace {

class ScreenFitTest : public UiTest {
  protected:
    QRect available() { return main().screen()->availableGeometry(); }

    // Notes the frame of the window named name as it shows; closes it unless told not to.
    void note_frame(const char* name, bool close = true) {
        when_shown(name, [this, name, close](QWidget* w) {
            frames.push_back({name, w->frameGeometry()});
            if (close) static_cast<QDialog*>(w)->reject();
        });
    }

    std::vector<std::pair<std::string, QRect>> frames;
};

sim::SimBusConfig demo_bus() {
    sim::SimBusConfig config = sim::load_sim_config(SELVANE_SOURCE_DIR "/examples/demo-bus.json");
    config.pace = 0;
    return config;
}

TEST_F(ScreenFitTest, EveryWindowFitsTheScreen) {
    start_windows(demo_bus(), {"-mVELDORN"});
    click("CheckBoxSystem");
    note_frame("ProgressForm", false);
    click("BitBtnScanAll");
    click_line("ListBoxNodes", 2); // the level node; the line goes to the clipboard
    frames.push_back({"Main", main().frameGeometry()});
    frames.push_back({"TarnClipboard", windows->clipboard->frameGeometry()});
    // Exit is always in view, whatever the column of buttons needs.
    auto* exit = find<QPushButton>("BitBtnExit");
    ASSERT_TRUE(exit->isVisible());
    frames.push_back({"BitBtnExit", QRect(exit->mapToGlobal(QPoint(0, 0)), exit->size())});

    when_shown("CoeffForm", [this](QWidget* w) {
        frames.push_back({"CoeffForm", w->frameGeometry()});
        note_frame("PLinDialog");
        QTest::mouseClick(w->findChild<QPushButton*>("PLinBut"), Qt::LeftButton);
        static_cast<QDialog*>(w)->reject();
    });
    click("BitBtnSystem");
    note_frame("AdrTypeForm");
    click("BitBtnSysPar");
    note_frame("ParamForm");
    click("BitBtnPar");
    note_frame("SetupForm");
    click("BitBtnSetup");
    when_shown("TimerForm", [this](QWidget* w) {
        frames.push_back({"TimerForm", w->frameGeometry()});
        QTest::mouseClick(w->findChild<QPushButton*>("ButtonTrend"), Qt::LeftButton);
        frames.push_back({"TrendForm", windows->logger->trend()->frameGeometry()});
        windows->logger->trend()->close();
        static_cast<QDialog*>(w)->reject();
    });
    click("BitBtnTime");

    ASSERT_EQ(frames.size(), 11u);
    for (const auto& [name, frame] : frames)
        EXPECT_TRUE(available().contains(frame))
            << name << " at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height() << " on " << available().width() << "x" << available().height();
}

class WindowMemoryTest : public UiTest {
  protected:
    // The windows of a run that ends and of the next one.
    void next_run() {
        windows.reset();
        start_windows({});
    }
};

// Each remembered window is placed, hidden or left shown at the end, and
// comes back where it was in the next run.
TEST_F(WindowMemoryTest, WindowsComeBackWhereTheyWereLeft) {
    start_windows({});
    const QRect screen = main().screen()->availableGeometry();
    auto windows_of = [this] {
        return std::vector<QWidget*>{windows->main.get(), windows->logger, windows->logger->trend(),
                                     windows->clipboard.get()};
    };
    std::vector<QRect> placed;
    int i = 0;
    for (QWidget* w : windows_of()) {
        w->show();
        w->resize(460 + 10 * i, 300 + 10 * i);
        w->move(screen.topLeft() + QPoint(20 + 15 * i, 30 + 5 * i));
        QApplication::processEvents();
        placed.push_back(QRect(w->pos(), w->size()));
        if (w != windows->main.get() && w != windows->clipboard.get()) w->hide();
        ++i;
    }
    next_run();
    i = 0;
    for (QWidget* w : windows_of()) {
        SCOPED_TRACE(w->objectName().toStdString());
        if (!w->isVisible()) w->show();
        EXPECT_EQ(QRect(w->pos(), w->size()), placed[static_cast<size_t>(i++)]);
        w->hide();
    }
}

// A place kept on a larger screen, or on one that is gone, is brought back
// onto the screen as it is.
TEST_F(WindowMemoryTest, ARestoredWindowIsKeptOnTheScreen) {
    {
        QSettings settings = ui::window_settings();
        settings.setValue("Main/pos", QPoint(5000, 4000));
        settings.setValue("Main/size", QSize(3000, 2000));
    }
    start_windows({});
    const QRect screen = main().screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(main().frameGeometry()))
        << main().frameGeometry().x() << "," << main().frameGeometry().y() << " "
        << main().frameGeometry().width() << "x" << main().frameGeometry().height();
}

} // namespace
} // namespace selvane::test
