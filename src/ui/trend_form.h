#pragma once

// The trend window of the data logger: the readings of the logged cycles
// against time, one plot per unit, one line per node value. Clicking a
// legend entry hides or shows its line; "Save PNG..." saves the plots.

#include "operator/trend_history.h"

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QChart;
class QChartView;
class QLabel;
class QLegendMarker;
class QLineSeries;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QValueAxis;
class QVBoxLayout;

namespace selvane::ui {

class TTrendForm final : public QWidget {
    Q_OBJECT

  public:
    explicit TTrendForm(QWidget* owner);

    // One logging cycle; the plots follow at once while the window shows.
    void add_cycle(int64_t time_ms, const std::vector<TrendReading>& readings);
    // Logging stopped: the lines break here.
    void add_gap();
    // Draws the plots from the history: those in view, or all of them. A
    // plot out of view is drawn when it scrolls into view.
    void redraw(bool everything = false);
    // The plots as one picture, replacing only a picture saved before (or an
    // empty file); false, reported, when it was not written.
    bool save_png(const QString& path);

    const TrendHistory& history() const { return history_; }

    // A plot shows about this many points per line, whatever the window.
    static constexpr size_t MAX_POINTS = 250;
    // The longest window the operator can choose; it bounds the memory.
    static constexpr int MAX_HOURS = 72;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The line of one series: one QLineSeries per stretch without gaps; the
    // first carries the legend entry, the others follow its colour.
    struct Line {
        std::vector<QLineSeries*> parts;
        bool hidden = false;
    };
    struct Plot {
        QChartView* view = nullptr;
        QChart* chart = nullptr;
        QValueAxis* x = nullptr; // hours before the newest reading
        QValueAxis* y = nullptr;
        bool dirty = true;  // the history changed since the plot was drawn
        bool y_set = false; // the value axis has a range of the readings
    };

    Plot& plot_for(const std::string& unit);
    Line& line_for(size_t series);
    QLineSeries* new_part(Plot& plot, const Line& line, size_t series);
    void draw_line(size_t series, const std::vector<TrendSegment>& segments, int64_t newest,
                   double unit_ms);
    void set_ranges(Plot& plot, double lo, double hi);
    void draw_plot(const TrendGroup& group);
    void draw_dirty_plots();
    bool in_view(const Plot& plot) const;
    void legend_clicked(QLegendMarker* marker);
    void ButtonSavePngClick();

    TrendHistory history_;
    std::map<std::string, Plot> plots_; // by unit
    std::vector<Line> lines_;           // by series of the history
    QVBoxLayout* plot_column_ = nullptr;
    QWidget* plot_area_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* LabelTrend = nullptr;
    QSpinBox* SpinHours = nullptr;
    QPushButton* ButtonSavePng = nullptr;
    QPushButton* ButtonClose = nullptr;
};

} // namespace selvane::ui
