#pragma once

// One plot of the trend as the mouse works it: hovering reads the time under
// the pointer, the wheel zooms the time axis about it, dragging pans it, and
// a double click returns to following the logger. Times are in ms since
// 1970; the plot's x values are seconds after an origin the owner sets.

#include <QChartView>

class QValueAxis;

#include <cstdint>
#include <optional>

namespace selvane::ui {

class TrendChartView final : public QChartView {
    Q_OBJECT

  public:
    TrendChartView(QChart* chart, QWidget* parent);

    void set_origin(int64_t origin_ms) { origin_ms_ = origin_ms; }
    // The time at a point of the view, when the point lies over the plot.
    std::optional<int64_t> time_at(QPointF pos) const;

  signals:
    void hovered(std::optional<int64_t> time_ms);
    void zoomed(int64_t centre_ms, double factor);
    void panned(int64_t delta_ms);
    void reset();

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    const QValueAxis* time_axis() const;
    double ms_per_pixel() const;

    int64_t origin_ms_ = 0;
    std::optional<double> drag_x_; // where the last drag step ended
};

} // namespace selvane::ui
