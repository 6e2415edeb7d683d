#include "ui_test.h"

#include "operator/node_report.h"
#include "ui/setup_form.h"

#include <QRadioButton>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace selvane;
using namespace selvane::test;
namespace fs = std::filesystem;

namespace {

class SetupWindowTest : public UiTest {
  protected:
    QRadioButton* radio(const QString& name) { return find<QRadioButton>(name); }

    TempDir dir;
};

// Anything but ';' shows as ',' and becomes ',' too.
TEST_F(SetupWindowTest, ShowingSelectsTheButtonOfTheSeparator) {
    start_windows({});
    const struct {
        char sep;
        bool semi;
        char after;
    } cases[] = {{';', true, ';'}, {',', false, ','}, {'\t', false, ','}, {';', true, ';'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.sep));
        op_settings.csv_sep = c.sep;
        windows->setup->show();
        QApplication::processEvents();
        EXPECT_EQ(radio("RB_Semi")->isChecked(), c.semi);
        EXPECT_EQ(radio("RB_Komma")->isChecked(), !c.semi);
        EXPECT_EQ(op_settings.csv_sep, c.after);
        windows->setup->hide();
    }
}

TEST_F(SetupWindowTest, ButtonsSetTheSeparatorAtOnce) {
    start_windows({});
    windows->setup->show();
    click("RB_Komma");
    EXPECT_EQ(op_settings.csv_sep, ',');
    EXPECT_FALSE(radio("RB_Semi")->isChecked());
    click("RB_Semi");
    EXPECT_EQ(op_settings.csv_sep, ';');
    click("BtnOK");
    EXPECT_FALSE(windows->setup->isVisible());
    EXPECT_EQ(op_settings.csv_sep, ';');
}

// "Setup" shows in service mode; its report needs a measurement of all
// nodes, proposes the file in the report directory and writes it there.
TEST_F(SetupWindowTest, ReportAfterMeasureAllIsWrittenWhereTheOperatorChose) {
    sim::SimBusConfig config;
    config.nodes = {node(0x0101, 0x0100), node(0x0102, 0x0400)};
    config.nodes[0].pos = 2;
    config.nodes[0].descr = "Tank";
    config.nodes[1].pos = 1;
    config.nodes[1].descr = "Keller";
    start_windows(config, {"-mVELDORN"});
    click("CheckBoxSystem");
    click("BitBtnScan");
    op_settings.report_dir = dir.path().string();
    auto in_setup = [&](const std::function<void()>& body) {
        when_shown("SetupForm", [&](QWidget* w) {
            body();
            if (w->isVisible()) click("BtnOK");
        });
        click("BitBtnSetup");
    };

    in_setup([&] { click("BtnReport"); });
    EXPECT_EQ(report_texts(), QStringList{"First click on Measure all..."});
    EXPECT_EQ(dialogs.shown().size(), 1u); // no file was asked for

    click("BitBtnMeasureAll");
    dialogs.clear();
    const fs::path proposed = dir / "0102.txt";
    const fs::path chosen = dir / "sub" / "nodes.txt";
    fs::create_directory(dir / "sub");
    dialogs.cancel_file();
    dialogs.choose_file(QString::fromStdString(chosen.string()));
    // A closing file dialog can leave no active window behind for a moment.
    dialogs.on_save_file = [] { QApplication::setActiveWindow(nullptr); };
    in_setup([&] {
        click("BtnReport");
        click("BtnReport");
    });

    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].kind, ui::ShownBox::SaveFile);
    EXPECT_EQ(shown[0].text.toStdString(), proposed.string());
    EXPECT_EQ(shown[0].request.dir, "");
    EXPECT_EQ(shown[0].request.filters, "Textfile (*.txt)");
    EXPECT_TRUE(shown[0].had_owner);
    EXPECT_EQ(shown[1].kind, ui::ShownBox::Report);
    EXPECT_EQ(shown[1].text, "Report canceled");
    EXPECT_EQ(shown[1].caption, "Info"); // the setup dialog still owns the box
    EXPECT_TRUE(shown[1].had_owner);
    EXPECT_EQ(shown[2].kind, ui::ShownBox::SaveFile);
    EXPECT_FALSE(fs::exists(proposed));

    // The same bytes the report writer gives, in position order.
    const fs::path expected = dir / "expected.txt";
    ASSERT_TRUE(write_node_report(expected.string(), report_plan()));
    EXPECT_EQ(file_content(chosen), file_content(expected));
    EXPECT_EQ(file_content(chosen).rfind("SNO: #0102\r\nTyp: <", 0), 0u);
    EXPECT_NE(file_content(chosen).find("Descr: <Tank>"), std::string::npos);
    EXPECT_EQ(op_settings.report_dir, (dir / "sub").string());
}

} // namespace
