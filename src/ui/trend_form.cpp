#include "ui/trend_form.h"

#include "diag/report.h"
#include "operator/file_writes.h"
#include "operator/own_file.h"
#include "ui/named.h"
#include "ui/operator_dialogs.h"
#include "ui/text_codec.h"
#include "ui/window_placement.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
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

// Time runs along the plot back from the newest reading: in minutes while
// the readings span up to two hours, else in hours; in whole steps, so the
// axis moves seldom and its ticks fall on round numbers.
struct TimeScale {
    double unit_ms;
    const char* label_format;
    double length; // in units
    double tick;   // in units
};

TimeScale time_scale(int64_t span_ms, std::chrono::seconds window) {
    const double window_min = static_cast<double>(window.count()) / 60.0;
    const double span_min = static_cast<double>(span_ms) / 60000.0;
    static const double minute_ticks[] = {5, 10, 15, 30};
    static const double hour_ticks[] = {1, 2, 3, 4, 6};
    TimeScale scale{60000.0, "%.0f min", 0, 5};
    const double* ticks = minute_ticks;
    if (span_min < 120) {
        scale.length = std::min(std::ceil((span_min + 0.001) / 15.0) * 15.0, window_min);
    } else {
        scale = {3600000.0, "%.0f h", 0, 1};
        ticks = hour_ticks;
        scale.length = std::min(std::ceil(span_min / 60.0 + 0.001), window_min / 60.0);
    }
    for (int i = 0; i < 5; ++i) {
        scale.tick = ticks[i];
        if (scale.length / scale.tick <= 8 || (ticks == minute_ticks && i == 3)) break;
    }
    return scale;
}

QList<QPointF> to_points(const TrendSegment& segment, int64_t newest_ms, double unit_ms) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(segment.size()));
    for (const TrendPoint& p : segment)
        points.append(QPointF(static_cast<double>(p.time_ms - newest_ms) / unit_ms, p.value));
    return points;
}

} // namespace

TTrendForm::TTrendForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("TrendForm");
    setWindowTitle("Logger Trend");
    LabelTrend = named(new QLabel("Readings of the last", this), "LabelTrend");
    SpinHours = named(new QSpinBox(this), "SpinHours");
    SpinHours->setRange(1, MAX_HOURS);
    SpinHours->setSuffix(" h");
    SpinHours->setValue(static_cast<int>(history_.window().count() / 3600));
    ButtonSavePng = make_button(this, "ButtonSavePng", "Save PNG...");
    ButtonClose = make_button(this, "ButtonClose", "Close");

    plot_area_ = named(new QWidget, "PlotArea");
    plot_column_ = new QVBoxLayout(plot_area_);
    plot_column_->addStretch(1);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(plot_area_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { draw_dirty_plots(); });

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(LabelTrend);
    top->addWidget(SpinHours);
    top->addStretch(1);
    top->addWidget(ButtonSavePng);
    top->addWidget(ButtonClose);
    layout->addLayout(top);
    layout->addWidget(scroll_, 1);
    resize(760, 560);

    connect(SpinHours, &QSpinBox::valueChanged, this, [this](int hours) {
        history_.set_window(std::chrono::hours(hours));
        redraw();
    });
    connect(ButtonSavePng, &QPushButton::clicked, this, &TTrendForm::ButtonSavePngClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
}

void TTrendForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    keep_on_screen(this);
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
    plot.x = new QValueAxis;
    plot.x->setTickType(QValueAxis::TicksDynamic);
    plot.x->setTickAnchor(0.0);
    plot.y = new QValueAxis;
    plot.y->setTitleText(title);
    plot.view = new QChartView(plot.chart, plot_area_);
    plot.chart->addAxis(plot.x, Qt::AlignBottom);
    plot.chart->addAxis(plot.y, Qt::AlignLeft);
    plot.view->setObjectName("Plot " + title);
    plot.view->setRenderHint(QPainter::Antialiasing);
    plot.view->setMinimumHeight(320);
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

void TTrendForm::draw_line(size_t series, const std::vector<TrendSegment>& segments, int64_t newest,
                           double unit_ms) {
    Plot& plot = plot_for(history_.series()[series].unit);
    Line& line = line_for(series);
    const size_t parts = std::max<size_t>(segments.size(), 1); // the legend entry stays
    while (line.parts.size() < parts) line.parts.push_back(new_part(plot, line, series));
    for (size_t i = 0; i < line.parts.size(); ++i) {
        QLineSeries* part = line.parts[i];
        part->replace(i < segments.size() ? to_points(segments[i], newest, unit_ms)
                                          : QList<QPointF>{});
        // A reading between two gaps is a line of one point: show it as a dot.
        const bool dot = part->count() == 1;
        if (part->pointsVisible() != dot) part->setPointsVisible(dot);
        if (i > 0) part->setVisible(!line.hidden && part->count() > 0);
    }
    for (size_t i = 1; i < line.parts.size(); ++i)
        if (QLegendMarker* m = plot.chart->legend()->markers(line.parts[i]).value(0))
            m->setVisible(false);
}

// The axes move in steps: a new range makes the chart recompute every line,
// which a cycle should not cost each time.
void TTrendForm::set_ranges(Plot& plot, double lo, double hi) {
    const int64_t newest = history_.time_ms(history_.cycles() - 1);
    const TimeScale scale = time_scale(newest - history_.time_ms(0), history_.window());
    if (plot.x->min() != -scale.length || plot.x->labelFormat() != scale.label_format) {
        plot.x->setLabelFormat(scale.label_format);
        plot.x->setRange(-scale.length, 0.0);
        plot.x->setTickInterval(scale.tick);
    }
    const QString stamp = QDateTime::fromMSecsSinceEpoch(newest).toString("dd.MM.yyyy HH:mm:ss");
    plot.x->setTitleText("Time before " + stamp);

    if (lo > hi) return; // nothing to show yet
    const double shown = plot.y->max() - plot.y->min();
    const bool fits =
        plot.y_set && lo >= plot.y->min() && hi <= plot.y->max() && (hi - lo) * 2 >= shown / 1.2;
    if (fits) return;
    const double margin = hi > lo ? (hi - lo) * 0.1 : std::max(std::fabs(hi) * 0.05, 1.0);
    plot.y->setRange(lo - margin, hi + margin);
    plot.y_set = true;
}

bool TTrendForm::in_view(const Plot& plot) const {
    if (!plot.view->isVisible()) return false;
    QWidget* viewport = scroll_->viewport();
    const QRect at(plot.view->mapTo(viewport, QPoint(0, 0)), plot.view->size());
    return at.intersects(viewport->rect());
}

void TTrendForm::draw_plot(const TrendGroup& group) {
    Plot& plot = plot_for(group.unit);
    std::vector<std::vector<TrendSegment>> lines;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (size_t series : group.series) {
        // Attached before the axes get their range, so the axes lay out for it.
        Line& line = line_for(series);
        if (line.parts.empty()) line.parts.push_back(new_part(plot, line, series));
        lines.push_back(history_.segments(series, MAX_POINTS));
        if (line_for(series).hidden) continue;
        for (const TrendSegment& segment : lines.back())
            for (const TrendPoint& p : segment) {
                lo = std::min(lo, p.value);
                hi = std::max(hi, p.value);
            }
    }
    set_ranges(plot, lo, hi);
    const int64_t newest = history_.time_ms(history_.cycles() - 1);
    const double unit_ms = time_scale(newest - history_.time_ms(0), history_.window()).unit_ms;
    for (size_t i = 0; i < lines.size(); ++i) draw_line(group.series[i], lines[i], newest, unit_ms);
    plot.dirty = false;
}

// With a day of readings in many lines, drawing is what a cycle costs the
// interface thread: plots out of view wait until they are scrolled to.
void TTrendForm::redraw(bool everything) {
    if (history_.cycles() == 0) return;
    bool new_plots = false;
    for (const TrendGroup& group : history_.groups()) {
        new_plots = new_plots || plots_.count(group.unit) == 0;
        Plot& plot = plot_for(group.unit);
        plot.dirty = true;
        if (everything || in_view(plot)) draw_plot(group);
    }
    // A new plot is laid out only after this: draw it once it is in view.
    if (new_plots && !everything) QTimer::singleShot(0, this, [this] { draw_dirty_plots(); });
}

void TTrendForm::draw_dirty_plots() {
    if (history_.cycles() == 0) return;
    for (const TrendGroup& group : history_.groups()) {
        auto found = plots_.find(group.unit);
        if (found != plots_.end() && found->second.dirty && in_view(found->second))
            draw_plot(group);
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

void TTrendForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QTimer::singleShot(0, this, [this] { draw_dirty_plots(); });
}

namespace {

// The picture names its maker, so a later save knows the file for one of its own.
constexpr const char* PNG_SOFTWARE = "Selvane trend";

bool png_is_ours(std::string_view head) {
    return head.starts_with("\x89PNG\r\n\x1A\n") &&
           head.find(PNG_SOFTWARE) != std::string_view::npos;
}

} // namespace

// Written beside the file first and renamed over it, and only over a trend
// picture saved before (or an empty file).
bool TTrendForm::save_png(const QString& path) {
    const std::string file = to_cp1252(path);
    switch (existing_file(path.toStdString(), png_is_ours)) {
    case ExistingFile::Missing:
    case ExistingFile::Empty:
    case ExistingFile::Ours: break;
    case ExistingFile::Foreign:
        err_report(ERR_ERROR, "File '%s' is not a trend picture of Selvane: it is left as it is",
                   file.c_str());
        return false;
    case ExistingFile::NotRegular:
    case ExistingFile::Unreadable:
        err_report(ERR_ERROR, "Can't write '%s'", file.c_str());
        return false;
    }
    redraw(true);
    // The charts lay out their new texts on posted events: take them first.
    QCoreApplication::sendPostedEvents();
    QImage picture = plot_area_->grab().toImage();
    picture.setText("Software", PNG_SOFTWARE);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG") ||
        replace_file(path.toStdString(), std::string_view(bytes.constData(), bytes.size())) != 0) {
        err_report(ERR_ERROR, "Can't write '%s'", file.c_str());
        return false;
    }
    return true;
}

void TTrendForm::ButtonSavePngClick() {
    SaveFileRequest request;
    request.file = "trend.png";
    request.dir = ".";
    request.filters = "PNG (*.png)";
    request.dir_must_exist = true;
    if (const auto chosen = operator_dialogs().save_file(this, request)) save_png(*chosen);
}

} // namespace selvane::ui
