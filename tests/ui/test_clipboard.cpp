#include "ui/tarn_clipboard.h"
#include "ui_test.h"

#include <QAction>
#include <QPlainTextEdit>

namespace selvane::test {
namespace {

class ClipboardTest : public UiTest {};

TEST_F(ClipboardTest, ClearEmptiesTheCollectedLines) {
    start_windows({});
    ui::TTarnClipboard& clip = *windows->clipboard;
    EXPECT_EQ(clip.windowTitle(), "Selvane - Clipboard");
    clip.append_line("one");
    clip.append_line("two");
    EXPECT_EQ(clip.text(), "one\ntwo");
    auto* clear = clip.findChild<QAction*>("Clear1");
    EXPECT_EQ(clear->text(), "&Clear");
    EXPECT_EQ(clear->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    clear->trigger();
    EXPECT_EQ(clip.text(), "");
    clear->trigger(); // nothing left to clear
    EXPECT_EQ(clip.text(), "");
    clip.append_line("three");
    EXPECT_EQ(clip.text(), "three");
}

} // namespace
} // namespace selvane::test
