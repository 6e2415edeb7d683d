#include "ui/trend_form.h"

#include "diag/report.h"
#include "ui/named.h"
#include "ui/operator_dialogs.h"
#include "ui/text_codec.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace selvane::ui {

namespace {

const char* const SERIES_PROPERTY = "trend_series";

QPushButton* make_button(QWidget* parent, const char* name, const char* caption) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

QList<QPointF> to_points(const TrendSegment& segment) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(segment.size()));
    for (const TrendPoint& p : segment)
        points.append(QPointF(static_cast<double>(p.time_ms), p.value));
    return points;
}

QString hours_text(std::chrono::seconds window) {
    return QString("Readings of the last %1 h").arg(window.count() / 3600.0, 0, 'g', 3);
}

} // namespace

TTrendForm::TTrendForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("TrendForm");
    setWindowTitle("Logger Trend");
    LabelTrend = named(new QLabel(hours_text(history_.window()), this), "LabelTrend");
    ButtonSavePng = make_button(this, "ButtonSavePng", "Save PNG...");
    ButtonClose = make_button(this, "ButtonClose", "Close");

    plot_area_ = named(new QWidget, "PlotArea");
    plot_column_ = new QVBoxLayout(plot_area_);
    plot_column_->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(plot_area_);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(LabelTrend, 1);
    top->addWidget(ButtonSavePng);
    top->addWidget(ButtonClose);
    layout->addLayout(top);
    layout->addWidget(scroll, 1);
    resize(760, 560);

    connect(ButtonSavePng, &QPushButton::clicked, this, &TTrendForm::ButtonSavePngClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
}

void TTrendForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    redraw(); // cycles logged while the window was closed
}

void TTrendForm::add_cycle(int64_t time_ms, const std::vector<TrendReading>& readings) {
    history_.add_cycle(time_ms, readings);
    if (isVisible()) redraw();
}

void TTrendForm::add_gap() {
    history_.add_gap();
    if (isVisible()) redraw();
}

TTrendForm::Plot& TTrendForm::plot_for(const std::string& unit) {
    auto found = plots_.find(unit);
    if (found != plots_.end()) return found->second;
    Plot& plot = plots_[unit];
    const QString title = QString::fromStdString(unit);
    plot.chart = new QChart;
    plot.chart->setTitle(title);
    plot.chart->legend()->setAlignment(Qt::AlignRight);
    plot.x = new QDateTimeAxis;
    plot.x->setFormat("HH:mm");
    plot.x->setTitleText("Time");
    plot.y = new QValueAxis;
    plot.y->setTitleText(title);
    plot.chart->addAxis(plot.x, Qt::AlignBottom);
    plot.chart->addAxis(plot.y, Qt::AlignLeft);
    plot.view = new QChartView(plot.chart, plot_area_);
    plot.view->setObjectName("Plot " + title);
    plot.view->setRenderHint(QPainter::Antialiasing);
    plot.view->setMinimumHeight(240);
    plot_column_->insertWidget(plot_column_->count() - 1, plot.view);
    return plot;
}

TTrendForm::Line& TTrendForm::line_for(size_t series) {
    if (lines_.size() <= series) lines_.resize(series + 1);
    return lines_[series];
}

QLineSeries* TTrendForm::new_part(Plot& plot, const Line& line, size_t series) {
    auto* part = new QLineSeries;
    part->setProperty(SERIES_PROPERTY, static_cast<qulonglong>(series));
    plot.chart->addSeries(part);
    part->attachAxis(plot.x);
    part->attachAxis(plot.y);
    QLegendMarker* marker = plot.chart->legend()->markers(part).value(0);
    if (line.parts.empty()) {
        const TrendSeriesInfo& info = history_.series()[series];
        part->setName(from_cp1252(info.label));
        if (marker)
            connect(marker, &QLegendMarker::clicked, this,
                    [this, marker] { legend_clicked(marker); });
    } else {
        part->setColor(line.parts.front()->color());
        if (marker) marker->setVisible(false);
    }
    return part;
}

void TTrendForm::draw_line(size_t series, double& lo, double& hi) {
    const TrendSeriesInfo& info = history_.series()[series];
    Plot& plot = plot_for(info.unit);
    Line& line = line_for(series);
    const std::vector<TrendSegment> segments = history_.segments(series, MAX_POINTS);
    const size_t parts = std::max<size_t>(segments.size(), 1); // the legend entry stays
    while (line.parts.size() < parts) line.parts.push_back(new_part(plot, line, series));
    for (size_t i = 0; i < line.parts.size(); ++i) {
        QLineSeries* part = line.parts[i];
        part->replace(i < segments.size() ? to_points(segments[i]) : QList<QPointF>{});
        // A reading between two gaps is a line of one point: show it as a dot.
        part->setPointsVisible(part->count() == 1);
        if (i > 0) part->setVisible(!line.hidden && part->count() > 0);
        if (line.hidden) continue;
        for (const QPointF& p : part->points()) {
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
    }
    for (size_t i = 1; i < line.parts.size(); ++i)
        if (QLegendMarker* m = plot.chart->legend()->markers(line.parts[i]).value(0))
            m->setVisible(false);
}

void TTrendForm::redraw() {
    if (history_.cycles() == 0) return;
    QDateTime first = QDateTime::fromMSecsSinceEpoch(history_.time_ms(0));
    QDateTime last = QDateTime::fromMSecsSinceEpoch(history_.time_ms(history_.cycles() - 1));
    if (first == last) {
        first = first.addSecs(-30);
        last = last.addSecs(30);
    }
    for (const TrendGroup& group : history_.groups()) {
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (size_t series : group.series) draw_line(series, lo, hi);
        Plot& plot = plot_for(group.unit);
        plot.x->setRange(first, last);
        if (lo > hi) continue; // nothing to show yet
        const double margin = hi > lo ? (hi - lo) * 0.05 : std::max(std::fabs(hi) * 0.05, 1.0);
        plot.y->setRange(lo - margin, hi + margin);
    }
}

void TTrendForm::legend_clicked(QLegendMarker* marker) {
    const size_t series = marker->series()->property(SERIES_PROPERTY).toULongLong();
    Line& line = line_for(series);
    line.hidden = !line.hidden;
    for (QLineSeries* part : line.parts) part->setVisible(!line.hidden && part->count() > 0);
    line.parts.front()->setVisible(!line.hidden);
    // The entry stays, dimmed, so the line can be brought back.
    marker->setVisible(true);
    QBrush label = marker->labelBrush();
    QColor colour = label.color();
    colour.setAlphaF(line.hidden ? 0.4f : 1.0f);
    label.setColor(colour);
    marker->setLabelBrush(label);
    redraw();
}

bool TTrendForm::save_png(const QString& path) {
    redraw();
    return plot_area_->grab().save(path, "PNG");
}

void TTrendForm::ButtonSavePngClick() {
    SaveFileRequest request;
    request.file = "trend.png";
    request.dir = ".";
    request.filters = "PNG (*.png)";
    request.dir_must_exist = true;
    const auto chosen = operator_dialogs().save_file(this, request);
    if (!chosen) return;
    if (!save_png(*chosen)) err_report(ERR_ERROR, "Can't write '%s'", to_cp1252(*chosen).c_str());
}

} // namespace selvane::ui
