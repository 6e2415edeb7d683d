#include "operator/adr_type_edit.h"
#include "support/test_support.h"
#include "ui/adr_type_form.h"
#include "ui_test.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>

namespace selvane::test {
namespace {

using ui::Answer;
using ui::ShownBox;

// A temperature node and a node that was never initialised (at FFFF, type FFFF).
sim::SimBusConfig hall_and_fresh(std::optional<int> fresh_silent_after = std::nullopt) {
    sim::SimBusConfig bus;
    sim::SimNodeConfig fresh;
    fresh.silent_after = fresh_silent_after;
    bus.nodes = {temperature_node(0x1234), fresh};
    return bus;
}

template <typename W = QLineEdit> W* control(QWidget* dialog, const char* name) {
    return dialog->findChild<W*>(name);
}

void press(QWidget* dialog, const char* name) {
    QTest::mouseClick(control<QPushButton>(dialog, name), Qt::LeftButton);
}

class AdrTypeFormTest : public UiTest {
  protected:
    ~AdrTypeFormTest() override { sno_file.clear(); }

    // Scans in service mode and selects the fresh node, whose type is read.
    void select_fresh_node(const sim::SimBusConfig& bus) {
        start_windows(bus, {"-mVELDORN"});
        click("CheckBoxSystem");
        click("BitBtnScan");
        click_line("ListBoxNodes", 1);
        ASSERT_EQ(bk_selected().typ, 0xFFFF);
    }

    // "System Param...." with the dialog worked by fill, then "Transfer..."
    // unless transfer is false.
    // A dialog that stays open is closed with Cancel; kept then holds its
    // address and type texts.
    void system_params(std::function<void(QWidget*)> fill, bool transfer = true) {
        kept.clear();
        when_shown("AdrTypeForm", [this, fill, transfer](QWidget* dialog) {
            fill(dialog);
            if (transfer && dialog->isVisible()) press(dialog, "ButtonTransfer");
            if (!dialog->isVisible()) return;
            kept << control(dialog, "EditAdr")->text() << control(dialog, "EditAdrDec")->text()
                 << control<QComboBox>(dialog, "ComboBoxTypes")->currentText();
            press(dialog, "ButtonCancel");
        });
        click("BitBtnSysPar");
    }
    QStringList kept;

    std::string write_sno(const std::string& text) {
        std::ofstream(dir / "sno.txt", std::ios::binary) << text;
        return (dir / "sno.txt").string();
    }

    QStringList questions() {
        QStringList out;
        for (const ShownBox& b : dialogs.shown())
            if (b.kind == ShownBox::Question) out << b.text;
        return out;
    }

    TempDir dir;
};

TEST_F(AdrTypeFormTest, NumbersAFreshNodeFromTheSnoFile) {
    select_fresh_node(hall_and_fresh());
    const std::string file = write_sno("000F;01.12.2026 08:00:00;256\r\n");
    QString caption, details;
    system_params([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        control(dialog, "EditFilename")->setText(QString::fromStdString(file));
        press(dialog, "ButtonAutoSNOClick");
        EXPECT_EQ(control(dialog, "EditAdr")->text(), "0010");
        EXPECT_EQ(control(dialog, "EditAdrDec")->text(), "16");
        // A name typed afterwards does not change the armed file.
        control(dialog, "EditFilename")->setText("other.txt");
        control<QComboBox>(dialog, "ComboBoxTypes")->setCurrentIndex(4);
        details = control(dialog, "EditDetails")->text();
    });
    EXPECT_EQ(caption, "System - Adr.: FFFF, Type: 65535");
    EXPECT_EQ(details, "Temperature/Humidity-Sensor SHT");
    EXPECT_EQ(questions(),
              QStringList{"Change Adr.: FFFF / Type: 65535\nto Adr.: 0010 / Type: 1024 ?"});
    EXPECT_TRUE(report_texts().isEmpty()) << report_texts().join('\n').toStdString();

    // Written, measured at the new address, sorted before 1234 and still
    // selected. The fresh node's erased registers answer FFFF: no reading.
    EXPECT_EQ(lines("ListBoxNodes"),
              (QStringList{"[0010] HYDRIX_NODE SHT Error,Error oC,rH", "[1234] (Type: ??\?)"}));
    EXPECT_EQ(bk_bustarn.sel_index, 0);
    EXPECT_EQ(find<QListWidget>("ListBoxNodes")->currentRow(), 0);
    EXPECT_FALSE(main().clip_shown); // selecting the moved line copies nothing
    QStringList term = terminal();
    EXPECT_TRUE(term.contains("Write Sys.Type = 1024 (dec.) of Adr. 0010 "))
        << term.join('\n').toStdString();
    EXPECT_TRUE(term.contains("Measure 1 Sensors (200 msec)"));
    const std::string log = file_content(file);
    EXPECT_EQ(log.substr(0, 35), "000F;01.12.2026 08:00:00;256\r\n0010;");
    EXPECT_EQ(log.substr(54), ";1024  'HYDRIX_NODE SHT'\r\n");
    EXPECT_FALSE(std::filesystem::exists("other.txt"));
}

TEST_F(AdrTypeFormTest, ControlsConvertAndChooseWithoutTouchingTheNode) {
    select_fresh_node(hall_and_fresh());
    dialogs.choose_file("/data/batch7.txt");
    dialogs.answer(Answer::Cancel); // the confirmation question
    QStringList seen;
    system_params([&](QWidget* dialog) {
        EXPECT_EQ(control(dialog, "EditAdrDec")->maxLength(), 5);
        control(dialog, "EditAdrDec")->setText("70000");
        press(dialog, "Button1");
        seen << control(dialog, "EditAdr")->text();
        control(dialog, "EditAdrDec")->setText("258");
        press(dialog, "Button1");
        seen << control(dialog, "EditAdr")->text();
        control(dialog, "EditAdrDec")->setText("17"); // a click into the field converts too
        QTest::mouseClick(control(dialog, "EditAdrDec"), Qt::LeftButton);
        seen << control(dialog, "EditAdr")->text();
        control(dialog, "EditAdrDec")->setText("258");
        press(dialog, "Button1");
        press(dialog, "ButtonFileClick");
        seen << control(dialog, "EditFilename")->text();
        control<QComboBox>(dialog, "ComboBoxTypes")->setEditText("77");
        seen << control(dialog, "EditDetails")->text();
    });
    EXPECT_EQ(seen, (QStringList{"FFFF", "0102", "0011", "/data/batch7.txt", "Unknown Type"}));
    auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Value out of Range:\nAdr.: 0001..FFFE(FFFF) (hex)");
    EXPECT_EQ(shown[1].request.file, "sno.txt");
    EXPECT_EQ(shown[1].request.filters, "Text (*.txt)");
    EXPECT_EQ(shown[2].text, "Change Adr.: FFFF / Type: 65535\nto Adr.: 0102 / Type: 77 ?");
    EXPECT_EQ(shown[2].buttons, ui::Buttons::OkCancel);
    // Cancel in the question goes back to the dialog as it was typed.
    EXPECT_EQ(kept, (QStringList{"0102", "258", "77"}));
    // Refused: nothing stored, nothing written.
    EXPECT_EQ(bk_selected().adr, 0xFFFF);
    EXPECT_FALSE(windows->adr_type->edit.transfer);
    EXPECT_FALSE(terminal().join('\n').contains("Write Sys"));
}

// A refused value or an address in use leaves the dialog open with every
// field as typed, and nothing is stored.
TEST_F(AdrTypeFormTest, RefusalsKeepTheDialogOpenAsTyped) {
    select_fresh_node(hall_and_fresh());
    struct Case {
        const char* adr;
        const char* type;
        const char* report;
    };
    const Case cases[] = {
        {"1Z3", "1024", "Not a number:\nAdr. (hex.): '1Z3'"},
        {"0010", "25x6", "Not a number:\nType (dec.): '25x6'"},
        {"0010", "70000", "Value out of Range:\ntype: 0..65535 (dec)"},
        {"1234", "1024", "New Adr. 1234, already in use!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        dialogs.clear();
        system_params([&](QWidget* dialog) {
            control(dialog, "EditAdr")->setText(c.adr);
            control<QComboBox>(dialog, "ComboBoxTypes")->setEditText(c.type);
        });
        EXPECT_EQ(report_texts(), QStringList{c.report});
        EXPECT_EQ(kept, (QStringList{c.adr, "65535", c.type}));
        EXPECT_TRUE(questions().isEmpty());
        EXPECT_EQ(bk_selected().adr, 0xFFFF);
        EXPECT_FALSE(windows->adr_type->edit.transfer);
    }
}

// Enter never throws a typed value away: in the decimal field it converts
// it, in the hexadecimal field it presses "Transfer...", which asks first.
TEST_F(AdrTypeFormTest, EnterKeepsWhatWasTyped) {
    select_fresh_node(hall_and_fresh());
    dialogs.answer(Answer::Cancel);
    system_params(
        [](QWidget* dialog) {
            control(dialog, "EditAdrDec")->setText("300");
            QTest::keyClick(control(dialog, "EditAdrDec"), Qt::Key_Return);
            EXPECT_EQ(control(dialog, "EditAdr")->text(), "012C");
            EXPECT_TRUE(dialog->isVisible());
            control(dialog, "EditAdr")->setText("0123");
            QTest::keyClick(control(dialog, "EditAdr"), Qt::Key_Return);
        },
        false);
    EXPECT_EQ(questions(),
              QStringList{"Change Adr.: FFFF / Type: 65535\nto Adr.: 0123 / Type: 65535 ?"});
    EXPECT_EQ(kept.value(0), "0123");
}

// Every failed attempt asks again; Cancel leaves the node's data to be read
// again, and the table still follows the record.
TEST_F(AdrTypeFormTest, TransferFailedRetriesFromTheWriteUntilCancelled) {
    select_fresh_node(hall_and_fresh(2)); // answers the scan and the type read only
    dialogs.answer(Answer::Ok);
    dialogs.answer(Answer::Retry);
    dialogs.answer(Answer::Cancel);
    bk_selected().user_rd_flag = 1;
    bk_selected().coeff_rd_flag = 1;
    system_params([](QWidget* dialog) { control(dialog, "EditAdr")->setText("0010"); });
    QStringList failed;
    for (const ShownBox& b : dialogs.shown())
        if (b.text == "Transfer failed!") {
            failed << b.text;
            EXPECT_EQ(b.buttons, ui::Buttons::CancelRetry);
        }
    EXPECT_EQ(failed.size(), 2);
    EXPECT_EQ(terminal(20).filter("Write Sys.Adr.L of Adr. 0010").size(), 2);
    EXPECT_EQ(bk_selected().adr, 0x0010);
    EXPECT_EQ(bk_selected().user_rd_flag, 0);
    EXPECT_EQ(bk_selected().coeff_rd_flag, 0);
    EXPECT_EQ(lines("ListBoxNodes")[0], "[0010] <NEW>");
}

// The serial-number file logs a change only once the node has taken its new
// address, and is refused while another program numbers from it.
TEST_F(AdrTypeFormTest, SnoFileLogsOnlyANodeThatTookItsAddress) {
    select_fresh_node(hall_and_fresh(2)); // answers the scan and the type read only
    const std::string old = "000F;01.12.2026 08:00:00;256\r\n";
    const std::string file = write_sno(old);
    auto auto_sno_on = [&](QWidget* dialog) {
        control(dialog, "EditFilename")->setText(QString::fromStdString(file));
        press(dialog, "ButtonAutoSNOClick");
    };
    {
        SnoFile other; // a numbering run of another program
        ASSERT_EQ(other.open(file, true), SnoOpen::Ok);
        system_params([&](QWidget* dialog) {
            auto_sno_on(dialog);
            press(dialog, "ButtonCancel");
        });
        EXPECT_EQ(report_texts(),
                  QStringList{QString::fromStdString("SNO file '" + file +
                                                     "' is in use by another program, try again")});
    }
    dialogs.answer(Answer::Ok);
    dialogs.answer(Answer::Cancel); // "Transfer failed!"
    system_params(auto_sno_on);
    EXPECT_TRUE(terminal(20).join('\n').contains("Write Sys.Adr.L of Adr. 0010"));
    EXPECT_EQ(file_content(file), old);
    SnoFile after;
    EXPECT_EQ(after.open(file, true), SnoOpen::Ok); // let go of
}

} // namespace
} // namespace selvane::test
