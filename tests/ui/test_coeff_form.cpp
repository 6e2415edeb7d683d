// The coefficient editor and the level linearisation dialog, driven through
// "Coefficients..." of the main window on a simulated bus.

#include "ui/coeff_form.h"
#include "ui/plin_dialog.h"
#include "ui_test.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace selvane::test {
namespace {

using ui::Answer;

class CoeffFormTest : public UiTest {
  protected:
    // Service mode, system controls shown, the bus scanned and the node at
    // row selected.
    void open_bus(const sim::SimBusConfig& bus, int row) {
        start_windows(bus, {"-mVELDORN"});
        click("CheckBoxSystem");
        click("BitBtnScanAll");
        click_line("ListBoxNodes", row);
    }

    static QLineEdit* field(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(name); }
    static void press(QWidget* w, const char* name) {
        QTest::mouseClick(w->findChild<QPushButton*>(name), Qt::LeftButton);
    }

    uint8_t node_reg(size_t node, uint16_t reg) {
        return driver->with_bus([&](sim::SimBus& bus) { return bus.nodes()[node].reg(reg); });
    }
};

sim::SimBusConfig temperature_bus() {
    sim::SimBusConfig bus;
    bus.nodes = {temperature_node(0x1234)};
    return bus;
}

sim::SimNodeConfig level_node(uint16_t adr) {
    sim::SimNodeConfig n;
    n.adr = adr;
    n.type = 0x0200;
    n.raw = {{0x78, 0x14, 0, 0, 0xC0, 0x6F, 0x07, 0}};
    return n;
}

TEST_F(CoeffFormTest, CalibratesAnOldTemperatureNodeFromMeasureToWrite) {
    open_bus(temperature_bus(), 0);
    click("BitBtnMeasureSingle");
    QString caption, offset;
    QStringList memory;
    bool veltor = false, int_box = true, level = true;
    when_shown("CoeffForm", [&](QWidget* w) {
        caption = w->windowTitle();
        memory.clear();
        for (int i = 0; i < w->findChild<QListWidget*>("ListBoxCoeff")->count(); ++i)
            memory << w->findChild<QListWidget*>("ListBoxCoeff")->item(i)->text();
        veltor = w->findChild<QGroupBox*>("GroupBoxVeltor")->isVisible();
        int_box = w->findChild<QGroupBox*>("GroupBoxVeltor_f2013")->isVisible();
        level = w->findChild<QGroupBox*>("GroupBoxLevel1")->isVisible();
        EXPECT_EQ(field(w, "EditVeltorIstCnt")->text(), "34000");
        EXPECT_EQ(field(w, "EditVeltorIstoC")->text(), "9.6314");
        field(w, "EditVeltorSoll")->setText("20");
        press(w, "ButtonCalc");
        offset = field(w, "EditVeltorOffset")->text();
        press(w, "ButtonTransfer");
    });
    click("BitBtnSystem");
    EXPECT_EQ(caption, "Coefficients - Adr.: 1234, Type: 256");
    EXPECT_EQ(memory, (QStringList{"00: 0", "01: 0"}));
    EXPECT_TRUE(veltor);
    EXPECT_FALSE(int_box);
    EXPECT_FALSE(level);
    EXPECT_EQ(offset, "1322"); // 20 degC is count 35321.99
    EXPECT_TRUE(terminal().contains("Write Coeff[2] of Adr. 1234"));
    EXPECT_EQ(node_reg(0, 0x1040) | node_reg(0, 0x1041) << 8, 1322);

    click("BitBtnMeasureSingle");
    EXPECT_EQ(lines("ListBoxNodes")[0], "[1234] CaloraEX (old) V1.0 P:-1 20.0001 oC");

    // The next showing keeps the typed set point and a single caption suffix.
    QString set_point;
    when_shown("CoeffForm", [&](QWidget* w) {
        caption = w->windowTitle();
        set_point = field(w, "EditVeltorSoll")->text();
        press(w, "ButtonCancel");
    });
    click("BitBtnSystem");
    EXPECT_EQ(caption, "Coefficients - Adr.: 1234, Type: 256");
    EXPECT_EQ(set_point, "20");
    EXPECT_TRUE(report_texts().isEmpty());
}

TEST_F(CoeffFormTest, LinearisationFillsTheLevelFieldsAndTransferWritesThem) {
    sim::SimBusConfig bus;
    bus.nodes = {level_node(0x0457)};
    open_bus(bus, 0);
    QString plin_caption, par_id, px0, px1, tx0;
    when_shown("CoeffForm", [&](QWidget* w) {
        when_shown("PLinDialog", [&](QWidget* d) {
            plin_caption = d->windowTitle();
            const std::pair<const char*, const char*> typed[] = {{"MwADP0", "200000,400000"},
                                                                 {"Druck0", "0.5"},
                                                                 {"Luft0", "1.0"},
                                                                 {"MwADP1", "300000,400000"},
                                                                 {"Druck1", "2.0"},
                                                                 {"Luft1", "1.0"},
                                                                 {"MwADT0", "20000"},
                                                                 {"Temp0", "10"},
                                                                 {"MwADT1", "30000"},
                                                                 {"Temp1", "30"}};
            for (auto [name, text] : typed) d->findChild<QLineEdit*>(name)->setText(text);
            QTest::mouseClick(d->findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
        });
        press(w, "PLinBut");
        par_id = field(w, "EditSetNo")->text();
        px0 = field(w, "EditPX0")->text();
        px1 = field(w, "EditPX1")->text();
        tx0 = field(w, "EditTX0")->text();
        press(w, "ButtonTransfer");
    });
    click("BitBtnSystem");
    EXPECT_EQ(plin_caption, "Linearisation 'Flumo V1.0' Adr.: [0457]");
    EXPECT_EQ(par_id, "1");
    EXPECT_EQ(px0, "1.5");
    EXPECT_EQ(px1, "6");
    EXPECT_EQ(tx0, "30");
    EXPECT_TRUE(dialogs.shown().empty()) << "erased coefficients need no question";
    EXPECT_EQ(node_reg(0, 0x1040), 1);
    EXPECT_EQ(node_reg(0, 0x1045), 0x40); // 6.0 is 40 C0 00 00

    // Now that they are set, "Calc. Coeffs." asks first; Cancel keeps the dialog shut.
    dialogs.answer(Answer::Cancel);
    bool plin_shown = false;
    when_shown("CoeffForm", [&](QWidget* w) {
        when_shown("PLinDialog", [&](QWidget* d) {
            plin_shown = true;
            static_cast<QDialog*>(d)->reject();
        });
        press(w, "PLinBut");
        press(w, "ButtonCancel");
    });
    click("BitBtnSystem");
    EXPECT_FALSE(plin_shown);
    auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "(Some) Coefficients already set. Overwrite?");
    EXPECT_EQ(shown[0].question, ui::QuestionKind::Information);
    EXPECT_EQ(shown[0].buttons, ui::Buttons::OkCancel);
    // The dialog's action above is still waiting: one showing takes it, so
    // nothing is left behind for the next test.
    windows->plin->exec();
}

TEST_F(CoeffFormTest, TransferFailedOffersRetryAndCancelMarksTheCoefficientsUnread) {
    open_bus(temperature_bus(), 0);
    driver->fail("FT_Write");
    dialogs.answer(Answer::Retry);
    dialogs.answer(Answer::Cancel);
    when_shown("CoeffForm", [&](QWidget* w) {
        field(w, "EditVeltorOffset")->setText("12");
        press(w, "ButtonTransfer");
    });
    click("BitBtnSystem");
    auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 2u);
    for (const ui::ShownBox& b : shown) {
        EXPECT_EQ(b.text, "Transfer failed!");
        EXPECT_EQ(b.buttons, ui::Buttons::CancelRetry);
    }
    EXPECT_EQ(bk_bustarn.knoten[0].coeff_rd_flag, 0);
    EXPECT_EQ(bk_bustarn.knoten[0].user_rd_flag, 0);

    // Retry after the line healed writes the node.
    driver->heal();
    dialogs.clear();
    when_shown("CoeffForm", [&](QWidget* w) {
        field(w, "EditVeltorOffset")->setText("12");
        press(w, "ButtonTransfer");
    });
    click("BitBtnSystem");
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(node_reg(0, 0x1040), 12);
}

// A refused field or set point leaves the editor open with every field as
// typed, and nothing reaches the node.
TEST_F(CoeffFormTest, RefusalsKeepTheEditorOpenAsTyped) {
    sim::SimBusConfig bus;
    sim::SimNodeConfig pt100;
    pt100.adr = 0x2105;
    pt100.type = 0x0A00;
    pt100.coeff = {0x01, 0, 0, 0, 0, 0x3F, 0x80, 0, 0};
    pt100.raw = {{0xC0, 0xC6, 0x2D, 0, 0, 0, 0, 0}};
    bus.nodes = {pt100};
    open_bus(bus, 0);
    click("BitBtnMeasureSingle");
    QStringList kept;
    bool open_after_transfer = false, open_after_calc = false;
    when_shown("CoeffForm", [&](QWidget* w) {
        field(w, "EditPTOff")->setText("0,25");
        field(w, "EditPTMulti")->setText("1,5x");
        press(w, "ButtonTransfer");
        open_after_transfer = w->isVisible();
        field(w, "EditPTSoll")->setText("20x");
        press(w, "ButtonPTCalc");
        open_after_calc = w->isVisible();
        for (const char* name : {"EditPTOff", "EditPTMulti", "EditPTSoll"})
            kept << field(w, name)->text();
        press(w, "ButtonCancel");
    });
    click("BitBtnSystem");
    EXPECT_TRUE(open_after_transfer);
    EXPECT_TRUE(open_after_calc);
    EXPECT_EQ(kept, (QStringList{"0,25", "1,5x", "20x"}));
    EXPECT_EQ(report_texts(),
              (QStringList{QString::fromUtf8("Not a number:\nMulti (X1): '1,5x'"),
                           QString::fromUtf8("Not a number:\nSetPoint °C: '20x'")}));
    EXPECT_FALSE(terminal().join('\n').contains("Write Coeff"));
    EXPECT_EQ(node_reg(0, 0x1041), 0); // the offset's first byte, as it was
}

// "Druckdifferenz in Bar zu klein!" leaves the linearisation open as typed;
// corrected, it computes and closes.
TEST_F(CoeffFormTest, ARefusedLinearisationStaysOpenForACorrection) {
    sim::SimBusConfig bus;
    bus.nodes = {level_node(0x0457)};
    open_bus(bus, 0);
    QStringList kept;
    QString px1;
    when_shown("CoeffForm", [&](QWidget* w) {
        when_shown("PLinDialog", [&](QWidget* d) {
            const std::pair<const char*, const char*> typed[] = {
                {"MwADP0", "200000,400000"}, {"Druck0", "0,5"}, {"Luft0", ""},
                {"MwADP1", "300000,400000"}, {"Druck1", "0,6"}, {"Luft1", ""}};
            for (auto [name, text] : typed) d->findChild<QLineEdit*>(name)->setText(text);
            QTest::mouseClick(d->findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
            for (auto [name, text] : typed) kept << d->findChild<QLineEdit*>(name)->text();
            d->findChild<QLineEdit*>("Druck1")->setText("2");
            QTest::mouseClick(d->findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
        });
        press(w, "PLinBut");
        px1 = field(w, "EditPX1")->text();
        press(w, "ButtonCancel");
    });
    click("BitBtnSystem");
    EXPECT_EQ(kept, (QStringList{"200000,400000", "0,5", "", "300000,400000", "0,6", ""}));
    EXPECT_EQ(report_texts(), QStringList{"Druckdifferenz in Bar zu klein!"});
    EXPECT_EQ(px1, "6");
}

TEST_F(CoeffFormTest, ControlsCarryTheirNamesLimitsAndTexts) {
    start_windows({});
    QWidget* w = windows->coeff;
    // The set points start with texts longer than may be typed into some.
    EXPECT_EQ(field(w, "EditVeltorSoll")->text(), "PT Soll");
    EXPECT_EQ(field(w, "EditINTSoll")->text(), "INT Soll");
    EXPECT_EQ(field(w, "EditLDsoll")->text(), "Soll");
    const std::pair<const char*, int> limits[] = {
        {"EditVeltorOffset", 6}, {"EditVeltorSoll", 6}, {"EditSetNo", 3},  {"EditSetNoPT", 3},
        {"EditPX0", 32},         {"EditTX1", 32},       {"EditPTOff", 32}, {"EditPTMulti", 32},
        {"EditLDOffset", 32},    {"EditPTSoll", 8},     {"EditLDsoll", 9}, {"EditLDZero", 40},
    };
    for (auto [name, limit] : limits) {
        QLineEdit* e = field(w, name);
        e->clear();
        QTest::keyClicks(e, QString(40, '1'));
        EXPECT_EQ(e->text().size(), limit) << name;
    }
    EXPECT_EQ(field(w, "EditSetNoPT")->toolTip(),
              "Par.-ID:1:PT100 , 2:A0/GND: 2^23:2048mV, 4:A2/GND via 100Ohm: 8192000:20mA");
    EXPECT_TRUE(field(w, "EditLDist")->isReadOnly());
    EXPECT_EQ(w->findChild<QLabel*>("Label3")->text(), "(x: no changes)");
    EXPECT_EQ(w->findChild<QPushButton*>("ResetCBut")->text(), "Reset Coeffs.");
    EXPECT_EQ(w->windowTitle(), "Coefficients");
    QWidget* d = windows->plin;
    EXPECT_EQ(d->findChild<QLineEdit*>("MwADP0")->maxLength(), 80);
    EXPECT_EQ(d->findChild<QLabel*>("Label3")->text(), "Opt. Luftdrucj (bar)");
    EXPECT_EQ(d->findChild<QPushButton*>("OKBtn")->text(), "Calc. and OK");
}

} // namespace
} // namespace selvane::test
