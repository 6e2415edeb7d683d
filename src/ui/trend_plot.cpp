#include "ui/trend_plot.h"

#include "operator/trend_export.h"
#include "ui/text_codec.h"
#include "ui/trend_chart_view.h"

#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace selvane::ui {

namespace {

// More lines than this, and the legend offers its filter box.
constexpr int FILTER_FROM = 8;
constexpr int CHART_MARGIN = 4;
// Pixels per value tick, about.
constexpr int PIXELS_PER_VALUE_TICK = 45;

QColor qcolour(const TrendColour& c) {
    return QColor(c.r, c.g, c.b);
}

QIcon swatch(const TrendColour& c) {
    QPixmap square(12, 12);
    square.fill(qcolour(c));
    return QIcon(square);
}

// The mouse works the plot, not its lines: a line has no shape to hit.
class LineItem final : public QGraphicsPathItem {
  public:
    using QGraphicsPathItem::QGraphicsPathItem;
    QPainterPath shape() const override { return {}; }
};

// The radius of the dot that shows a value between two gaps.
constexpr double DOT_RADIUS = 2.0;

} // namespace

TTrendPlot::TTrendPlot(const TrendPlotKey& key, const TrendHistory& history, QWidget* parent)
    : QWidget(parent), key_(key), history_(history),
      unit_(QString::fromStdString(trend_unit_label(key))) {
    const QString title = QString::fromStdString(trend_plot_title(key));
    setObjectName("TrendPlot " + unit_);
    chart_ = new QChart;
    chart_->setTitle(title);
    chart_->legend()->hide(); // the legend beside the plot lists every line
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->setMargins(QMargins(CHART_MARGIN, CHART_MARGIN, CHART_MARGIN, CHART_MARGIN));
    x_ = new QCategoryAxis;
    x_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y_ = new QValueAxis;
    y_->setTitleText(unit_);
    y_->setTickType(QValueAxis::TicksDynamic);
    chart_->addAxis(x_, Qt::AlignBottom);
    chart_->addAxis(y_, Qt::AlignLeft);

    view_ = new TrendChartView(chart_, this);
    view_->setObjectName("Plot " + unit_);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setMinimumHeight(300);
    view_->scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
    view_->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    lines_layer_ = new QGraphicsRectItem(chart_);
    lines_layer_->setPen(Qt::NoPen);
    lines_layer_->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    lines_layer_->setAcceptedMouseButtons(Qt::NoButton);
    lines_layer_->setZValue(10); // over the grid, under nothing else in the plot area
    crosshair_ = new QGraphicsLineItem(lines_layer_);
    crosshair_->setPen(QPen(QColor(80, 80, 80), 1, Qt::DashLine));
    crosshair_->setZValue(1);
    crosshair_->hide();

    legend_ = new QTreeWidget(this);
    legend_->setObjectName("Legend " + unit_);
    legend_->setColumnCount(2);
    legend_->setHeaderLabels({title, QString()});
    legend_->setRootIsDecorated(false);
    legend_->setUniformRowHeights(true);
    legend_->setSelectionMode(QAbstractItemView::NoSelection);
    legend_->header()->setStretchLastSection(false);
    legend_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    legend_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    filter_ = new QLineEdit(this);
    filter_->setObjectName("Filter " + unit_);
    filter_->setPlaceholderText("Filter");
    filter_->setClearButtonEnabled(true);
    filter_->hide();

    auto* side = new QVBoxLayout;
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(filter_);
    side->addWidget(legend_, 1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(view_, 2);
    row->addLayout(side, 1);
    legend_->setMinimumWidth(200);
    view_->setMinimumWidth(280);

    connect(view_, &TrendChartView::hovered, this, &TTrendPlot::hovered);
    connect(view_, &TrendChartView::zoomed, this, &TTrendPlot::zoomed);
    connect(view_, &TrendChartView::panned, this, &TTrendPlot::panned);
    connect(view_, &TrendChartView::reset, this, &TTrendPlot::reset);
    connect(filter_, &QLineEdit::textChanged, this, &TTrendPlot::filter);
    // Texts change too; only a check box that changed redraws.
    connect(legend_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        Line* line = column == 0 ? line_of(item) : nullptr;
        if (!line || line->shown == (item->checkState(0) == Qt::Checked)) return;
        line->shown = !line->shown;
        dirty = true;
        emit shown_changed();
    });
    connect(chart_, &QChart::plotAreaChanged, this, [this] {
        area_extra_ = extra_left_; // the margin this layout was made with
        place_lines();
        place_crosshair();
        emit area_changed();
    });
}

// The chart goes after this object's own members and lays out as it goes:
// it may not call back into them.
TTrendPlot::~TTrendPlot() {
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    chart_->disconnect(this);
}

TTrendPlot::Line* TTrendPlot::line_of(const QTreeWidgetItem* entry) {
    for (Line& line : lines_)
        if (line.entry == entry) return &line;
    return nullptr;
}

void TTrendPlot::set_series(const std::vector<size_t>& series) {
    for (size_t s : series) {
        if (std::any_of(lines_.begin(), lines_.end(), [s](const Line& l) { return l.series == s; }))
            continue;
        const TrendSeriesInfo& info = history_.series()[s];
        auto* entry = new QTreeWidgetItem(legend_);
        entry->setIcon(0, swatch(info.colour));
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        entry->setCheckState(0, Qt::Checked);
        entry->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        auto* item = new LineItem(lines_layer_);
        QPen pen(qcolour(info.colour), 1.0);
        pen.setCosmetic(true); // drawn by the fast stroker
        item->setPen(pen);
        item->setAcceptedMouseButtons(Qt::NoButton);
        lines_.push_back({s, item, {}, entry, true});
    }
    for (const Line& line : lines_) { // new, or the description changed
        const QString label = from_cp1252(history_.series()[line.series].label);
        if (line.entry->text(0) == label) continue;
        line.entry->setText(0, label);
        line.entry->setToolTip(0, label);
    }
    filter_->setVisible(static_cast<int>(lines_.size()) > FILTER_FROM);
}

std::vector<size_t> TTrendPlot::shown_series() const {
    std::vector<size_t> out;
    for (const Line& line : lines_)
        if (line.shown) out.push_back(line.series);
    return out;
}

void TTrendPlot::set_shown(size_t series, bool shown) {
    for (Line& line : lines_)
        if (line.series == series)
            line.entry->setCheckState(0, shown ? Qt::Checked : Qt::Unchecked);
}

void TTrendPlot::filter(const QString& text) {
    for (Line& line : lines_)
        line.entry->setHidden(!line.entry->text(0).contains(text, Qt::CaseInsensitive));
}

void TTrendPlot::set_parts(Line& line, const std::vector<TrendSegment>& segments) {
    line.parts.resize(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        QPolygonF& part = line.parts[i];
        part.resize(static_cast<qsizetype>(segments[i].size()));
        for (size_t k = 0; k < segments[i].size(); ++k)
            part[static_cast<qsizetype>(k)] =
                QPointF(static_cast<double>(segments[i][k].time_ms - origin_ms_) / 1000.0,
                        segments[i][k].value);
    }
}

void TTrendPlot::place_lines() {
    const QRectF area = chart_->plotArea();
    lines_layer_->setRect(area);
    const double x_span = x_->max() - x_->min(), y_span = y_->max() - y_->min();
    if (!(x_span > 0) || !(y_span > 0)) return;
    const double sx = area.width() / x_span, sy = area.height() / y_span;
    for (Line& line : lines_) {
        QPainterPath path;
        if (line.shown)
            for (const QPolygonF& part : line.parts) {
                auto at = [&](const QPointF& v) {
                    return QPointF(area.left() + (v.x() - x_->min()) * sx,
                                   area.bottom() - (v.y() - y_->min()) * sy);
                };
                if (part.size() == 1) {
                    path.addEllipse(at(part.front()), DOT_RADIUS, DOT_RADIUS);
                    continue;
                }
                path.moveTo(at(part.front()));
                for (qsizetype k = 1; k < part.size(); ++k) path.lineTo(at(part[k]));
            }
        line.item->setPath(path);
    }
}

double TTrendPlot::natural_left() const {
    return chart_->plotArea().left() - area_extra_;
}

void TTrendPlot::set_extra_left(double extra) {
    extra = std::clamp(extra, 0.0, 400.0);
    if (std::fabs(extra - extra_left_) < 0.5) return;
    extra_left_ = extra;
    chart_->setMargins(QMargins(CHART_MARGIN + static_cast<int>(std::lround(extra)), CHART_MARGIN,
                                CHART_MARGIN, CHART_MARGIN));
}

const QGraphicsPathItem* TTrendPlot::line_item(size_t series) const {
    for (const Line& line : lines_)
        if (line.series == series) return line.item;
    return nullptr;
}

// A category axis names its ticks by their labels, which must differ: a
// label that comes again (the same hour on another day) gets invisible
// spaces after it.
void TTrendPlot::set_ticks(const std::vector<TrendTick>& ticks) {
    std::vector<std::pair<int64_t, std::string>> wanted;
    for (const TrendTick& t : ticks) wanted.emplace_back(t.time_ms, t.label);
    if (wanted == ticks_) return;
    for (const QString& label : x_->categoriesLabels()) x_->remove(label);
    QStringList used;
    for (const TrendTick& t : ticks) {
        QString label = QString::fromStdString(t.label);
        while (used.contains(label)) label += QChar(0x200B);
        used << label;
        x_->append(label, static_cast<double>(t.time_ms - origin_ms_) / 1000.0);
    }
    ticks_ = std::move(wanted);
}

int TTrendPlot::plot_width() const {
    const int area = static_cast<int>(chart_->plotArea().width());
    return area > 0 ? area : view_->width() - 80;
}

void TTrendPlot::draw(const TrendTimeRange& range, int64_t origin_ms,
                      const std::vector<TrendTick>& ticks, size_t max_points) {
    if (origin_ms != origin_ms_) ticks_.clear(); // every tick moves
    origin_ms_ = origin_ms;
    view_->set_origin(origin_ms);
    std::vector<std::vector<TrendSegment>> drawn(lines_.size());
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (!lines_[i].shown) continue;
        drawn[i] = history_.segments(lines_[i].series, range.from_ms, range.to_ms, max_points);
        for (const TrendSegment& segment : drawn[i])
            for (const TrendPoint& p : segment)
                if (p.time_ms >= range.from_ms && p.time_ms <= range.to_ms) {
                    lo = std::min(lo, p.value);
                    hi = std::max(hi, p.value);
                }
    }
    const int value_ticks =
        std::max(2, static_cast<int>(chart_->plotArea().height()) / PIXELS_PER_VALUE_TICK);
    const TrendValueAxis axis = trend_value_axis(lo, hi, value_ticks);
    y_->setLabelFormat(QString("%.%1f").arg(axis.decimals));
    y_->setTickAnchor(axis.min);
    y_->setTickInterval(axis.step);
    y_->setRange(axis.min, axis.max);
    set_ticks(ticks);
    x_->setStartValue(static_cast<double>(range.from_ms - origin_ms_) / 1000.0 - 1.0);
    x_->setRange(static_cast<double>(range.from_ms - origin_ms_) / 1000.0,
                 static_cast<double>(range.to_ms - origin_ms_) / 1000.0);
    for (size_t i = 0; i < lines_.size(); ++i) set_parts(lines_[i], drawn[i]);
    place_lines();
    place_crosshair();
    dirty = false;
}

void TTrendPlot::show_values(std::optional<size_t> cycle) {
    legend_->setHeaderLabels(
        {legend_->headerItem()->text(0),
         cycle ? QString::fromStdString(trend_time_text(history_.time_ms(*cycle)).substr(11))
               : QString()});
    for (Line& line : lines_) {
        const TrendSeriesInfo& info = history_.series()[line.series];
        const double v = cycle ? history_.value(line.series, *cycle) : std::nan("");
        QString text = QString::fromStdString(trend_value_text(v, info.value_fmt, info.column));
        if (!std::isnan(v)) text += " " + unit_;
        if (line.entry->text(1) != text) line.entry->setText(1, text);
    }
}

void TTrendPlot::show_crosshair(std::optional<int64_t> time_ms) {
    crosshair_ms_ = time_ms;
    place_crosshair();
}

void TTrendPlot::place_crosshair() {
    if (!crosshair_ms_) {
        crosshair_->hide();
        return;
    }
    const QRectF area = chart_->plotArea();
    const double x = static_cast<double>(*crosshair_ms_ - origin_ms_) / 1000.0;
    const double span = x_->max() - x_->min();
    const double at = area.left() + (x - x_->min()) / span * area.width();
    if (!(span > 0) || at < area.left() || at > area.right()) {
        crosshair_->hide();
        return;
    }
    crosshair_->setLine(at, area.top(), at, area.bottom());
    crosshair_->show();
}

} // namespace selvane::ui
