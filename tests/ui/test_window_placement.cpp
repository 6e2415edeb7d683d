#include "ui/window_placement.h"

#include "sim/sim_config.h"
#include "ui_test.h"

#include <QListWidget>
#include <QScreen>
#include <QScrollBar>

namespace selvane::test {
namespace {

using ui::clipboard_frame;
using ui::keep_inside;

// A 1280 x 900 screen with a task bar of 40 pixels at its bottom.
const QRect screen(0, 0, 1280, 860);

TEST(WindowPlacement, FramesAreKeptInsideTheAvailableScreen) {
    const QSize min(500, 600);
    const struct {
        const char* what;
        QRect frame;
        QRect expected;
    } cases[] = {
        {"inside stays", {100, 100, 831, 621}, {100, 100, 831, 621}},
        {"off the top-left", {-200, -50, 831, 621}, {0, 0, 831, 621}},
        {"off the bottom-right", {900, 700, 831, 621}, {449, 239, 831, 621}},
        // Centred at twice its size: shrunk to the screen, title bar reachable.
        {"larger than the screen", {-191, -191, 1662, 1242}, {0, 0, 1280, 860}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keep_inside(c.frame, screen, min), c.expected);
    }
    // A screen smaller than the minimum: the minimum holds, the corner stays.
    EXPECT_EQ(keep_inside({-30, 40, 831, 621}, {0, 0, 640, 430}, min), QRect(0, 0, 640, 600));
}

TEST(WindowPlacement, ClipboardGoesBesideTheMainWindowElseBelowClearOfTheButtons) {
    const QSize clip(505, 265);
    const int column = 190; // right edge of the button column when main starts at 10
    const struct {
        const char* what;
        QRect main;
        int column_right;
        QRect expected;
    } cases[] = {
        {"room on the right", {10, 50, 700, 620}, column, {710, 50, 505, 265}},
        {"room on the left", {600, 50, 670, 620}, 600 + 180, {95, 50, 505, 265}},
        {"no room: at the bottom, right of the buttons",
         {10, 10, 1260, 840},
         column,
         {191, 595, 505, 265}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect got = clipboard_frame(clip, c.main, c.column_right, screen);
        EXPECT_EQ(got, c.expected);
        EXPECT_TRUE(screen.contains(got));
        const QRect buttons(c.main.topLeft(), QPoint(c.column_right, c.main.bottom()));
        EXPECT_FALSE(got.intersects(buttons)) << "over the button column";
    }
}

// The trend stands beside the logger where it fits, else at the right.
TEST(WindowPlacement, TrendGoesBesideTheLogger) {
    const QSize trend(1000, 900);
    const struct {
        const char* what;
        QRect logger;
        QRect expected;
    } cases[] = {
        {"room on the right", {100, 300, 480, 150}, {580, 0, 700, 860}},
        {"room on the left", {700, 300, 480, 150}, {0, 0, 700, 860}},
        {"no room beside it", {300, 300, 680, 150}, {280, 0, 1000, 860}},
        {"no logger", {}, {280, 0, 1000, 860}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::trend_frame(trend, c.logger, screen), c.expected);
    }
}

class MainWindowLookTest : public UiTest {};

// At least 500 by 600, or the whole screen where that is smaller.
TEST_F(MainWindowLookTest, OuterSizeStaysAtLeast500By600) {
    start_windows({});
    main().resize(10, 10);
    QApplication::processEvents();
    const QSize room = main().screen()->availableGeometry().size();
    EXPECT_GE(main().frameGeometry().width(), std::min(500, room.width()));
    EXPECT_GE(main().frameGeometry().height(), std::min(600, room.height()));
    EXPECT_EQ(ui::main_min_frame({0, 0, 640, 400}), QSize(500, 400));
}

// After "Scan all..." and "Measure all ..." on the demo bus every node line
// keeps its whole width and the list scrolls to the end of the longest.
TEST_F(MainWindowLookTest, NodeListScrollsToTheEndOfItsLongestLine) {
    sim::SimBusConfig config = sim::load_sim_config(SELVANE_SOURCE_DIR "/examples/demo-bus.json");
    config.pace = 0;
    start_windows(config, {"-mVELDORN"});
    click("BitBtnScanAll");
    click("BitBtnMeasureAll");
    click("CheckBoxSystem");
    QApplication::processEvents();
    auto* list = find<QListWidget>("ListBoxNodes");
    for (int i = 0; i < list->count(); ++i) {
        const QString text = list->item(i)->text();
        EXPECT_GE(list->visualItemRect(list->item(i)).width(),
                  list->fontMetrics().horizontalAdvance(text))
            << text.toStdString();
    }
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
}

} // namespace
} // namespace selvane::test
