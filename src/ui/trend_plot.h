#pragma once

// One plot of the trend window: the lines of one quantity and unit against
// clock time, with a legend beside it that lists every line with its colour
// and its value at the time read (the newest cycle, or the one under the
// pointer). A check box in the legend hides or shows a line; with many
// lines a filter box narrows the list. The value axis fits the lines shown.

#include "operator/trend_axes.h"
#include "operator/trend_history.h"

#include <QPolygonF>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QCategoryAxis;
class QChart;
class QGraphicsLineItem;
class QGraphicsPathItem;
class QGraphicsRectItem;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QValueAxis;

namespace selvane::ui {

class TrendChartView;

class TTrendPlot final : public QWidget {
    Q_OBJECT

  public:
    TTrendPlot(const TrendPlotKey& key, const TrendHistory& history, QWidget* parent);
    ~TTrendPlot() override;

    const TrendPlotKey& key() const { return key_; }
    // The plot's series, in their order; new ones get their legend entry.
    void set_series(const std::vector<size_t>& series);
    // The series whose lines are shown (not hidden in the legend).
    std::vector<size_t> shown_series() const;
    // Hides or shows the line of a series, as its legend entry does.
    void set_shown(size_t series, bool shown);

    // Draws the lines of the stretch with at most max_points points each,
    // fits the value axis to them and puts the time ticks on the time axis
    // (x: seconds after origin_ms).
    void draw(const TrendTimeRange& range, int64_t origin_ms, const std::vector<TrendTick>& ticks,
              size_t max_points);
    // The values of a cycle in the legend; nothing: no cycle to read.
    void show_values(std::optional<size_t> cycle);
    // The vertical line at a time, or none.
    void show_crosshair(std::optional<int64_t> time_ms);

    // The width of the plotting area, for the number of time ticks.
    int plot_width() const;
    TrendChartView* view() const { return view_; }
    QChart* chart() const { return chart_; }
    // Where the plot area would begin without the room that lines it up
    // with the other plots, and that room: the plots' time axes stand one
    // under the other.
    double natural_left() const;
    void set_extra_left(double extra);

    // The drawn line of a series (nullptr when it is not in this plot), in
    // the chart's coordinates.
    const QGraphicsPathItem* line_item(size_t series) const;

    bool dirty = true; // the history changed since the plot was drawn

  signals:
    void hovered(std::optional<int64_t> time_ms);
    void zoomed(int64_t centre_ms, double factor);
    void panned(int64_t delta_ms);
    void reset();
    // A legend entry was checked or cleared.
    void shown_changed();
    // The chart laid its plot area out anew.
    void area_changed();

  private:
    // The line of one series: one path with a piece per stretch without
    // gaps, drawn in the plot area over the chart. A chart series would
    // outline every line again for the mouse whenever a point moves.
    struct Line {
        size_t series;
        QGraphicsPathItem* item;
        std::vector<QPolygonF> parts; // x: seconds after origin_ms_
        QTreeWidgetItem* entry;
        bool shown; // as the entry's check box was last seen
    };

    void set_parts(Line& line, const std::vector<TrendSegment>& segments);
    // Draws the lines from their parts for the plot area and the axes now.
    void place_lines();
    void set_ticks(const std::vector<TrendTick>& ticks);
    void filter(const QString& text);
    void place_crosshair();
    Line* line_of(const QTreeWidgetItem* entry);

    TrendPlotKey key_;
    const TrendHistory& history_;
    std::vector<Line> lines_;
    QChart* chart_;
    TrendChartView* view_;
    QCategoryAxis* x_;
    QValueAxis* y_;
    QGraphicsRectItem* lines_layer_; // clips the lines to the plot area
    QGraphicsLineItem* crosshair_;
    QTreeWidget* legend_;
    QLineEdit* filter_;
    QString unit_;
    int64_t origin_ms_ = 0;
    double extra_left_ = 0;                              // the room asked for
    double area_extra_ = 0;                              // the room the plot area was laid out with
    std::vector<std::pair<int64_t, std::string>> ticks_; // on the time axis now
    std::optional<int64_t> crosshair_ms_;
};

} // namespace selvane::ui
