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
    // it with Cancel if it stayed open. The caption it showed.
    QString transfer(const QString& pos, const QString& descr) {
        QString caption;
        when_shown("ParamForm", [&](QWidget* w) {
            caption = w->windowTitle();
            w->findChild<QLineEdit*>("EditPos")->setText(pos);
            w->findChild<QLineEdit*>("EditDescr")->setText(descr);
            QTest::mouseClick(w->findChild<QPushButton*>("ButtonTransfer"), Qt::LeftButton);
            if (w->isVisible())
                QTest::mouseClick(w->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
        });
        windows->param->exec();
        return caption;
    }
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
    bool refused;
};

TEST_F(ParamFormTest, TransferTakesTheChangedValuesOnly) {
    const TransferCase cases[] = {
        {"5", "Hall", false, 5, 0, 0, false},
        {"5", "Hall Nord", true, 5, 0, 1, false},
        {"-32768", "Hall", true, -32768, 1, 0, false},
        {" 12ab", "Hall", true, 12, 1, 0, false},
        {"", "Hall", true, 0, 1, 0, false},
        {"32768", "Hall Nord", false, 5, 0, 0, true},
    };
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(std::string(c.pos) + "/" + c.descr);
        node().user_pos = 5;
        std::strcpy(node().user_descr, "Hall");
        node().pos_changed = node().descr_changed = 0;
        dialogs.clear();
        transfer(c.pos, c.descr);
        EXPECT_EQ(windows->param->transfer, c.transfer);
        EXPECT_EQ(node().user_pos, c.user_pos);
        EXPECT_EQ(node().pos_changed, c.pos_changed);
        EXPECT_EQ(node().descr_changed, c.descr_changed);
        auto shown = dialogs.reports();
        ASSERT_EQ(shown.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(shown[0].text, "Value out of Range:\nPosition: -32768..32767");
        }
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
