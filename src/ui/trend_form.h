#pragma once

// The trend window of the data logger: the readings of the logged cycles
// against clock time, one plot per quantity and unit in a fixed order, one
// line per node value. The time axis follows the logger until the operator
// zooms (wheel) or pans (drag); "Follow" or a double click returns to it.
// Pointing at a plot reads every line's value at that time in the legends.
// "Save PNG..." saves the plots with a title, "Save CSV..." the values of
// the stretch shown.

#include "operator/trend_axes.h"
#include "operator/trend_history.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QImage;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace selvane::ui {

class TTrendPlot;

class TTrendForm final : public QWidget {
    Q_OBJECT

  public:
    explicit TTrendForm(QWidget* owner);
    ~TTrendForm() override;

    // One logging cycle; the plots follow at once while the window shows.
    void add_cycle(int64_t time_ms, const std::vector<TrendReading>& readings);
    // Logging stopped: the lines break here.
    void add_gap();
    // Draws the plots from the history: those in view, or all of them. A
    // plot out of view is drawn when it scrolls into view.
    void redraw(bool everything = false);

    // The plots as one picture under a title with the stretch shown and the
    // logged file's name.
    QImage picture();
    // The picture as a PNG file, the values of the stretch shown as CSV;
    // each replaces only a file of its kind saved before (or an empty one),
    // and false, reported, when it was not written.
    bool save_png(const QString& path);
    bool save_csv(const QString& path);

    // The logged file, named in the picture's title.
    void set_data_file(const std::string& path) { data_file_ = path; }
    // The logger's word on its cycle, in the status line.
    void show_status(const QString& text);

    const TrendHistory& history() const { return history_; }
    // The stretch of time the plots show.
    TrendTimeRange shown_range() const;
    bool following() const { return view_.following(); }
    // The plot of a quantity and unit, once it has values.
    TTrendPlot* plot(const TrendPlotKey& key) const;
    // The series shown, plot by plot.
    std::vector<size_t> shown_series() const;

    // Whether the window has its place (kept from an earlier run), else it
    // is placed as it first shows.
    bool placed = false;

    // A plot shows about this many points per line, whatever the window.
    static constexpr size_t MAX_POINTS = 250;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    TrendTimeRange live_range() const;
    void sync_plots();
    TTrendPlot* add_plot(const TrendPlotKey& key);
    void draw_plots(bool everything);
    void align_plots();
    bool in_view(const TTrendPlot* plot) const;
    void hover(std::optional<int64_t> time_ms);
    void show_values();
    void zoom(int64_t centre_ms, double factor);
    void pan(int64_t delta_ms);
    void follow();
    void place_first_time();
    void EditHoursDone();
    void ButtonFollowClick(bool checked);
    std::optional<QString> choose_file(const char* name, const char* filters);
    void ButtonSavePngClick();
    void ButtonSaveCsvClick();

    TrendHistory history_;
    TrendTimeView view_;
    std::vector<TTrendPlot*> plots_;   // in their fixed order
    std::optional<int64_t> origin_ms_; // x = 0 on the time axes
    std::optional<int64_t> hover_ms_;
    std::string data_file_;
    bool reading_hours_ = false;

    QVBoxLayout* plot_column_ = nullptr;
    QWidget* plot_area_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* LabelTrend = nullptr;
    QLineEdit* EditHours = nullptr;
    QLabel* LabelHours = nullptr;
    QLabel* LabelRange = nullptr;
    QPushButton* ButtonFollow = nullptr;
    QPushButton* ButtonSavePng = nullptr;
    QPushButton* ButtonSaveCsv = nullptr;
    QPushButton* ButtonClose = nullptr;
    QLabel* LabelStatus = nullptr;
};

} // namespace selvane::ui
