#include "ui/automation/modal_driver.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace selvane::test {
namespace {

// A window that never shows ends the wait with a failure instead of a poll
// that runs for ever.
TEST(ModalDriver, GivesUpOnAWindowThatNeverShows) {
    QString missing;
    bool acted = false;
    ui::when_shown(
        "NoSuchWindow", [&](QWidget*) { acted = true; }, std::chrono::milliseconds(0),
        [&](const QString& name) { missing = name; });
    for (int i = 0; i < 100 && missing.isEmpty(); ++i) QApplication::processEvents();
    EXPECT_EQ(missing, "NoSuchWindow");
    EXPECT_FALSE(acted);
}

} // namespace
} // namespace selvane::test
