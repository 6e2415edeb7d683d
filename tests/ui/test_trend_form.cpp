#include "operator/trend_export.h"
#include "ui/trend_chart_view.h"
#include "ui/trend_form.h"
#include "ui/trend_plot.h"
#include "ui_test.h"

#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QValueAxis>
#include <QWheelEvent>

#include <cmath>

namespace selvane::test {
namespace {

const TrendPlotKey CELSIUS{Quantity::Temperature, "\u00b0C"};
const TrendPlotKey HUMIDITY{Quantity::Humidity, "%"};
constexpr int64_t S = 1000;
constexpr int64_t MIN = 60 * S;
const double NONE = std::nan("");

// 7 December 2026 on the local clock.
int64_t dec7(int hour, int minute, int second = 0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               local_time(2026, 12, 7, hour, minute, second).time_since_epoch())
        .count();
}

std::string label_of(int adr) {
    char text[16];
    std::snprintf(text, sizeof text, "[%04X]", adr);
    return text;
}

TrendReading value(int adr, const TrendPlotKey& plot, double v, int column = 0) {
    return {adr, column, label_of(adr), plot, "%.2f,%.2f", v};
}

class TrendWindowTest : public UiTest {
  protected:
    TrendWindowTest() : trend(std::make_unique<ui::TTrendForm>(nullptr)) {}

    // Cycles every 5 s from start, each with the readings values(i) gives.
    void log(int64_t start, int cycles,
             const std::function<std::vector<TrendReading>(int)>& values) {
        for (int i = 0; i < cycles; ++i) trend->add_cycle(start + i * 5 * S, values(i));
    }

    void open() {
        trend->show();
        trend->resize(1000, 1300); // every plot in view
        QApplication::processEvents();
        trend->redraw(true);
        // The charts lay out, then line their plot areas up, and lay out again.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    ui::TTrendPlot& plot(const TrendPlotKey& key) {
        ui::TTrendPlot* p = trend->plot(key);
        if (!p) throw std::runtime_error("no plot");
        return *p;
    }
    QTreeWidget* legend(const QString& unit) {
        return trend->findChild<QTreeWidget*>("Legend " + unit);
    }
    QValueAxis* value_axis(const TrendPlotKey& key) {
        return static_cast<QValueAxis*>(plot(key).chart()->axes(Qt::Vertical).front());
    }
    QCategoryAxis* time_axis(const TrendPlotKey& key) {
        return static_cast<QCategoryAxis*>(plot(key).chart()->axes(Qt::Horizontal).front());
    }
    QWidget* viewport(const TrendPlotKey& key) { return plot(key).view()->viewport(); }
    // A point of the plot area, by its share of the width.
    QPoint in_plot(const TrendPlotKey& key, double x_share) {
        const QRectF area = plot(key).chart()->plotArea();
        const QPointF scene = plot(key).chart()->mapToScene(
            QPointF(area.left() + area.width() * x_share, area.center().y()));
        return plot(key).view()->mapFromScene(scene);
    }
    QColor colour_of(const TrendPlotKey& key, size_t series) {
        return plot(key).line_item(series)->pen().color();
    }

    std::unique_ptr<ui::TTrendForm> trend;
};

// The time axis reads the local clock from the first reading on, and grows
// in round steps until the window is full.
TEST_F(TrendWindowTest, TimeAxisShowsClockTimeFromTheFirstReading) {
    log(dec7(21, 4), 13 * 12,
        [](int i) { return std::vector{value(0x0101, CELSIUS, 20 + i % 3)}; });
    open();
    EXPECT_EQ(trend->shown_range(), (TrendTimeRange{dec7(21, 4), dec7(21, 19)}));
    EXPECT_EQ(trend->findChild<QLabel*>("LabelRange")->text(), "07.12.2026 21:04:00 - 21:19:00");
    QCategoryAxis* x = time_axis(CELSIUS);
    EXPECT_DOUBLE_EQ(x->min(), 0.0) << "starts at the first reading";
    EXPECT_DOUBLE_EQ(x->max(), 15 * 60.0);
    const QStringList labels = x->categoriesLabels();
    ASSERT_GE(labels.size(), 3);
    for (const QString& label : labels) {
        EXPECT_TRUE(QRegularExpression("^21:[01][0-9]$").match(label).hasMatch())
            << label.toStdString();
        EXPECT_EQ(std::fmod(x->endValue(label), 60.0), 0.0)
            << "on a full minute: " << label.toStdString();
    }
}

// Every line has its entry, however many; with many a filter box narrows the
// list; each entry reads its line's newest value.
TEST_F(TrendWindowTest, LegendListsEveryLineWithItsValue) {
    log(dec7(8, 0), 3, [](int) {
        std::vector<TrendReading> r;
        for (int n = 0; n < 13; ++n) r.push_back(value(0x0100 + n, CELSIUS, 20.5 + n));
        r.push_back(value(0x0200, HUMIDITY, 45));
        return r;
    });
    open();
    QTreeWidget* celsius = legend("\u00b0C");
    ASSERT_EQ(celsius->topLevelItemCount(), 13);
    for (int n = 0; n < 13; ++n) {
        EXPECT_EQ(celsius->topLevelItem(n)->text(0).toStdString(), label_of(0x0100 + n));
        EXPECT_EQ(celsius->topLevelItem(n)->text(1), QString("%1.50 \u00b0C").arg(20 + n));
    }
    EXPECT_EQ(celsius->headerItem()->text(1), "08:00:10");
    auto* filter = trend->findChild<QLineEdit*>("Filter \u00b0C");
    ASSERT_TRUE(filter->isVisible());
    filter->setText("[010a");
    int listed = 0;
    for (int n = 0; n < 13; ++n) listed += celsius->topLevelItem(n)->isHidden() ? 0 : 1;
    EXPECT_EQ(listed, 1);
    EXPECT_FALSE(trend->findChild<QLineEdit*>("Filter %rH")->isVisible()) << "one line needs none";
    EXPECT_EQ(legend("%rH")->topLevelItem(0)->text(1), "45.00 %rH");
}

// The value axis fits the lines shown, with round ticks, also after hiding
// a line far from the others.
TEST_F(TrendWindowTest, ValueAxisFitsTheLinesShown) {
    log(dec7(8, 0), 20, [](int i) {
        return std::vector{value(0x0101, CELSIUS, 20.4 + i * 0.1), value(0x0102, CELSIUS, 4613411)};
    });
    open();
    QValueAxis* y = value_axis(CELSIUS);
    EXPECT_GE(y->max(), 4613411);
    legend("\u00b0C")->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_LE(y->max(), 30);
    EXPECT_GE(y->min(), 15);
    EXPECT_LE(y->min(), 20.4);
    EXPECT_GE(y->max(), 22.3);
    const double step = y->tickInterval();
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    EXPECT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 2.5 || mantissa == 5) << step;
    EXPECT_DOUBLE_EQ(std::remainder(y->min(), step), 0.0) << "ends on a tick";
    EXPECT_TRUE(plot(CELSIUS).line_item(1)->path().isEmpty());
}

// A node's lines keep the node's colour in every plot and in the next
// session, whatever order the nodes came in; no two lines of a plot share one.
TEST_F(TrendWindowTest, ColoursStayWithTheNode) {
    const auto bus = [](std::vector<int> order) {
        return [order](int) {
            std::vector<TrendReading> r;
            for (int adr : order) {
                r.push_back(value(adr, CELSIUS, 20, 0));
                r.push_back(value(adr, HUMIDITY, 50, 1));
            }
            return r;
        };
    };
    log(dec7(8, 0), 2, bus({0x0300, 0x0100, 0x0200}));
    open();
    std::map<int, QColor> first;
    QSet<QRgb> in_plot;
    for (size_t s = 0; s < trend->history().series().size(); ++s) {
        const TrendSeriesInfo& info = trend->history().series()[s];
        const TrendPlotKey key = info.plot;
        const QColor c = colour_of(key, s);
        if (key == CELSIUS) in_plot.insert(c.rgb());
        if (first.count(info.adr)) {
            EXPECT_EQ(c, first[info.adr]) << "the node's colour in the other plot";
        }
        first[info.adr] = c;
    }
    EXPECT_EQ(in_plot.size(), 3);

    trend = std::make_unique<ui::TTrendForm>(nullptr); // the next session
    log(dec7(9, 0), 2, bus({0x0100, 0x0200, 0x0300}));
    open();
    for (size_t s = 0; s < trend->history().series().size(); ++s) {
        const TrendSeriesInfo& info = trend->history().series()[s];
        EXPECT_EQ(colour_of(info.plot, s), first[info.adr]) << info.adr;
    }
}

// The wheel zooms about the pointer, a drag pans, the newest cycles leave
// the view where it is; "Follow" and a double click return to the logger.
TEST_F(TrendWindowTest, ZoomPanAndFollowTheLogger) {
    log(dec7(8, 0), 24 * 60, [](int i) { return std::vector{value(0x0101, CELSIUS, i % 50)}; });
    open();
    const TrendTimeRange live = trend->shown_range();
    EXPECT_EQ(live, (TrendTimeRange{dec7(8, 0), dec7(10, 0)}));

    const QPoint middle = in_plot(CELSIUS, 0.5);
    QWheelEvent wheel(middle, plot(CELSIUS).view()->mapToGlobal(middle), {}, {0, 240}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(CELSIUS), &wheel);
    EXPECT_FALSE(trend->following());
    const TrendTimeRange zoomed = trend->shown_range();
    EXPECT_NEAR(static_cast<double>(zoomed.span()), 0.64 * 2 * 3600 * S, 60 * S);
    EXPECT_NEAR(static_cast<double>(zoomed.from_ms + zoomed.span() / 2), dec7(9, 0), 60 * S);

    QTest::mousePress(viewport(CELSIUS), Qt::LeftButton, {}, middle);
    QTest::mouseMove(viewport(CELSIUS), in_plot(CELSIUS, 0.75));
    QTest::mouseRelease(viewport(CELSIUS), Qt::LeftButton, {}, in_plot(CELSIUS, 0.75));
    const TrendTimeRange panned = trend->shown_range();
    EXPECT_NEAR(static_cast<double>(zoomed.from_ms - panned.from_ms), zoomed.span() / 4.0,
                zoomed.span() / 50.0)
        << "dragged right: earlier times";

    trend->add_cycle(dec7(10, 0, 5), {value(0x0101, CELSIUS, 1)});
    EXPECT_EQ(trend->shown_range(), panned);
    auto* follow = trend->findChild<QPushButton*>("ButtonFollow");
    EXPECT_FALSE(follow->isChecked());
    click("ButtonFollow");
    EXPECT_TRUE(trend->following());
    EXPECT_EQ(trend->shown_range(), (TrendTimeRange{dec7(8, 0), dec7(11, 0)}));

    QApplication::sendEvent(viewport(CELSIUS), &wheel);
    EXPECT_FALSE(trend->following());
    QTest::mouseDClick(viewport(CELSIUS), Qt::LeftButton, {}, middle);
    EXPECT_TRUE(trend->following());
    EXPECT_TRUE(follow->isChecked());
}

// Pointing at a plot reads every line's value at the cycle there, in each
// plot's legend; leaving it shows the newest again.
TEST_F(TrendWindowTest, PointingReadsTheValuesAtThatTime) {
    log(dec7(8, 0), 121, [](int i) {
        return std::vector{value(0x0101, CELSIUS, i), value(0x0102, CELSIUS, i == 60 ? NONE : -i),
                           value(0x0101, HUMIDITY, 100 - i / 2.0, 1)};
    });
    open();
    QTest::mouseMove(viewport(CELSIUS), in_plot(CELSIUS, 0.5)); // 08:05:00, cycle 60
    QTreeWidget* celsius = legend("\u00b0C");
    EXPECT_EQ(celsius->headerItem()->text(1), "08:05:00");
    EXPECT_EQ(celsius->topLevelItem(0)->text(1), "60.00 \u00b0C");
    EXPECT_EQ(celsius->topLevelItem(1)->text(1), "-") << "no value: not a number";
    EXPECT_EQ(legend("%rH")->topLevelItem(0)->text(1), "70.00 %rH");

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot(CELSIUS).view(), &leave);
    EXPECT_EQ(celsius->headerItem()->text(1), "08:10:00");
    EXPECT_EQ(celsius->topLevelItem(0)->text(1), "120.00 \u00b0C");
}

// Hours choose the window at once; a typed value out of range is refused.
TEST_F(TrendWindowTest, HoursChangeTheWindowAndRefuseOutOfRange) {
    log(dec7(8, 0), 3 * 720, [](int i) { return std::vector{value(0x0101, CELSIUS, i)}; });
    open();
    EXPECT_EQ(trend->shown_range(), (TrendTimeRange{dec7(8, 0), dec7(11, 0)}));
    auto* hours = trend->findChild<QLineEdit*>("EditHours");
    for (const char* typed : {"99", "0", "2h"}) {
        hours->setText(typed);
        emit hours->editingFinished();
        EXPECT_EQ(hours->text(), "24") << typed;
    }
    EXPECT_EQ(report_texts(),
              (QStringList{"Value out of Range:\nHours: 1..72", "Value out of Range:\nHours: 1..72",
                           "Not a number:\nHours: '2h'"}));
    hours->setText("1");
    emit hours->editingFinished();
    EXPECT_EQ(trend->shown_range(), (TrendTimeRange{dec7(10, 0) - 5 * S, dec7(11, 0) - 5 * S}));
    EXPECT_EQ(trend->history().window(), std::chrono::hours(1));
}

// However many gaps pass through the window, each line stays one item in the
// plot; once the gaps have left, the line is whole again.
TEST_F(TrendWindowTest, GapsLeaveNothingBehind) {
    auto* hours = trend->findChild<QLineEdit*>("EditHours");
    hours->setText("1");
    emit hours->editingFinished();
    const auto flaky = [](int i) { return std::vector{value(0x0101, CELSIUS, i % 2 ? NONE : i)}; };
    log(dec7(8, 0), 120, flaky);
    open();
    const QGraphicsItem* lines = plot(CELSIUS).line_item(0)->parentItem();
    const qsizetype items = lines->childItems().size();
    EXPECT_EQ(plot(CELSIUS).line_item(0)->path().toSubpathPolygons().size(), 60);
    trend->add_gap();
    log(dec7(8, 11), 2 * 720, [](int i) { return std::vector{value(0x0101, CELSIUS, i)}; });
    EXPECT_EQ(lines->childItems().size(), items);
    EXPECT_TRUE(plot(CELSIUS).chart()->series().isEmpty());
    EXPECT_EQ(plot(CELSIUS).line_item(0)->path().toSubpathPolygons().size(), 1);
}

// "Save PNG..." puts the stretch and the logged file over the plots; "Save
// CSV..." writes the values of the stretch shown, of the lines shown.
TEST_F(TrendWindowTest, SavesThePictureAndTheValuesShown) {
    TempDir dir;
    log(dec7(8, 0), 720, [](int i) {
        return std::vector{value(0x0101, CELSIUS, i), value(0x0102, CELSIUS, -i)};
    });
    trend->set_data_file((dir / "data.csv").string());
    open();
    const QString png = QString::fromStdString((dir / "trend.png").string());
    dialogs.choose_file(png);
    click("ButtonSavePng");
    const QImage picture(png);
    const QWidget* plots = trend->findChild<QWidget*>("PlotArea");
    EXPECT_EQ(picture.width(), plots->width());
    EXPECT_GT(picture.height(), plots->height() + 10) << "room for the title";

    // Zoomed in to the middle ten minutes, with one line hidden.
    const QPoint middle = in_plot(CELSIUS, 0.5);
    QWheelEvent wheel(middle, plot(CELSIUS).view()->mapToGlobal(middle), {}, {0, 120 * 10},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(CELSIUS), &wheel);
    legend("\u00b0C")->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    const TrendTimeRange shown = trend->shown_range();
    const std::string csv = (dir / "trend.csv").string();
    dialogs.choose_file(QString::fromStdString(csv));
    click("ButtonSaveCsv");
    const std::string text = file_content(csv);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Time (Selvane trend);[0101] [\xB0"
                                                 "C]");
    size_t lines = 0;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    const auto cycles = trend->history().cycles_between(shown.from_ms, shown.to_ms);
    ASSERT_TRUE(cycles);
    EXPECT_EQ(lines, 1 + cycles->second - cycles->first + 1);
    EXPECT_LT(lines, 200u);
    EXPECT_TRUE(report_texts().isEmpty());
}

} // namespace
} // namespace selvane::test
