#include "engine/sensor_types.h"
#include "ui/param_form.h"
#include "ui_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

namespace selvane::test {
namespace {

class ParamFormTest : public UiTest {
  protected:
    void SetUp() override {
        start_windows({});
        bk_bustarn.anz_knoten = 1;
        bk_bustarn.sel_index = 0;
        NodeRecord& n = bk_bustarn.knoten[0];
        n.adr = 0x12AB;
        n.typ = 0x0100;
        n.typ_index = find_type_index(n.typ);
        n.user_rd_flag = 1;
        n.user_pos = 5;
        std::strcpy(n.user_descr, "Hall");
    }

    // Opens the dialog, types pos and descr, presses "Transfer..." and closes
    // it with Cancel if it stayed open (then kept holds the fields' texts).
    // The caption it showed.
    QString transfer(const QString& pos, const QString& descr) {
        QString caption;
        kept.clear();
        when_shown("ParamForm", [&](QWidget* w) {
            caption = w->windowTitle();
            w->findChild<QLineEdit*>("EditPos")->setText(pos);
            w->findChild<QLineEdit*>("EditDescr")->setText(descr);
            QTest::mouseClick(w->findChild<QPushButton*>("ButtonTransfer"), Qt::LeftButton);
            if (w->isVisible()) {
                kept << w->findChild<QLineEdit*>("EditPos")->text()
                     << w->findChild<QLineEdit*>("EditDescr")->text();
                QTest::mouseClick(w->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
            }
        });
        windows->param->exec();
        return caption;
    }
    QStringList kept;
    NodeRecord& node() { return bk_bustarn.knoten[0]; }
};

TEST_F(ParamFormTest, ShowsTheNodeAndKeepsItsCaptionAcrossShowings) {
    QString pos, descr, name;
    when_shown("ParamForm", [&](QWidget* w) {
        pos = w->findChild<QLineEdit*>("EditPos")->text();
        descr = w->findChild<QLineEdit*>("EditDescr")->text();
        name = w->findChild<QLabel*>("LabelDesc_s")->text();
        static_cast<QDialog*>(w)->reject();
    });
    windows->param->exec();
    EXPECT_EQ(pos, "5");
    EXPECT_EQ(descr, "Hall");
    EXPECT_EQ(name, "CaloraEX (old) V1.0");
    EXPECT_EQ(transfer("5", "Hall"), "Parameter - Adr.: [12AB}, Type: 256");
    EXPECT_EQ(windows->param->windowTitle(), "Parameter - Adr.: [12AB}, Type: 256");
    EXPECT_FALSE(windows->param->transfer);
}

struct TransferCase {
    const char* pos;
    const char* descr;
    bool transfer;
    int user_pos;
    int pos_changed, descr_changed;
    const char* report; // nullptr: none, the dialog closed
};

// A refused value is named, and the dialog stays open with both fields as typed.
TEST_F(ParamFormTest, TransferTakesTheChangedValuesOnly) {
    const TransferCase cases[] = {
        {"5", "Hall", false, 5, 0, 0, nullptr},
        {"5", "Hall Nord", true, 5, 0, 1, nullptr},
        {"5", "K\u00fchl 2", true, 5, 0, 1, nullptr},
        {"-32768", "Hall", true, -32768, 1, 0, nullptr},
        {" 12 ", "Hall", true, 12, 1, 0, nullptr},
        {"32768", "Hall Nord", false, 5, 0, 0, "Value out of Range:\nPosition: -32768..32767"},
        {" 12ab", "Hall", false, 5, 0, 0, "Not a number:\nPosition: ' 12ab'"},
        {"x9", "Hall", false, 5, 0, 0, "Not a number:\nPosition: 'x9'"},
        {"", "Hall", false, 5, 0, 0, "Not a number:\nPosition: ''"},
        {"5", "K\u00fchl \u03a9\u2713 2", false, 5, 0, 0,
         "Not a Windows-1252 character:\nDescription: '\u03a9\u2713'"},
    };
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(std::string(c.pos) + "/" + c.descr);
        node().user_pos = 5;
        std::strcpy(node().user_descr, "Hall");
        node().pos_changed = node().descr_changed = 0;
        dialogs.clear();
        transfer(QString::fromUtf8(c.pos), QString::fromUtf8(c.descr));
        EXPECT_EQ(windows->param->transfer, c.transfer);
        EXPECT_EQ(node().user_pos, c.user_pos);
        EXPECT_EQ(node().pos_changed, c.pos_changed);
        EXPECT_EQ(node().descr_changed, c.descr_changed);
        if (!c.report) {
            EXPECT_TRUE(dialogs.reports().empty());
            EXPECT_TRUE(kept.isEmpty());
            continue;
        }
        EXPECT_EQ(report_texts(), QStringList{QString::fromUtf8(c.report)});
        EXPECT_EQ(kept, (QStringList{QString::fromUtf8(c.pos), QString::fromUtf8(c.descr)}));
        EXPECT_EQ(std::string(node().user_descr), "Hall");
    }
}

TEST_F(ParamFormTest, AnUncataloguedTypeShowsTheUnknownRow) {
    node().typ = 7;
    node().typ_index = 0;
    QString name, descr;
    when_shown("ParamForm", [&](QWidget* w) {
        name = w->findChild<QLabel*>("LabelDesc_s")->text();
        descr = w->findChild<QLabel*>("LabelDesc_l")->text();
        static_cast<QDialog*>(w)->reject();
    });
    windows->param->exec();
    EXPECT_EQ(name, QString::fromLatin1(sensor_types[0].name));
    EXPECT_EQ(descr, QString::fromLatin1(sensor_types[0].descr));
}

} // namespace
} // namespace selvane::test
