#include "ui/trend_chart_view.h"

#include <QChart>
#include <QMouseEvent>
#include <QValueAxis>
#include <QWheelEvent>

#include <cmath>

namespace selvane::ui {

namespace {

// One notch of the wheel shows a fifth less (or a quarter more) time.
constexpr double NOTCH_FACTOR = 0.8;

} // namespace

TrendChartView::TrendChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
    setMouseTracking(true);
    setDragMode(QGraphicsView::NoDrag);
    setRubberBand(QChartView::NoRubberBand);
}

// The chart has no series of its own to map through: the time axis and the
// plot area tell where a time is.
const QValueAxis* TrendChartView::time_axis() const {
    const auto axes = chart()->axes(Qt::Horizontal);
    return axes.isEmpty() ? nullptr : qobject_cast<const QValueAxis*>(axes.front());
}

std::optional<int64_t> TrendChartView::time_at(QPointF pos) const {
    const QPointF in_chart = chart()->mapFromScene(mapToScene(pos.toPoint()));
    const QRectF area = chart()->plotArea();
    const QValueAxis* x = time_axis();
    if (!x || !area.contains(in_chart)) return std::nullopt;
    const double seconds = x->min() + (in_chart.x() - area.left()) * ms_per_pixel() / 1000.0;
    return origin_ms_ + std::llround(seconds * 1000.0);
}

double TrendChartView::ms_per_pixel() const {
    const QValueAxis* x = time_axis();
    const double width = chart()->plotArea().width();
    if (!x || width <= 0) return 0;
    return (x->max() - x->min()) * 1000.0 / width;
}

void TrendChartView::wheelEvent(QWheelEvent* event) {
    const auto at = time_at(event->position());
    const int notches = event->angleDelta().y();
    if (!at || notches == 0) {
        QChartView::wheelEvent(event);
        return;
    }
    emit zoomed(*at, std::pow(NOTCH_FACTOR, notches / 120.0));
    event->accept();
}

void TrendChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && time_at(event->position())) {
        drag_x_ = event->position().x();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void TrendChartView::mouseMoveEvent(QMouseEvent* event) {
    if (drag_x_) {
        const double dx = event->position().x() - *drag_x_;
        drag_x_ = event->position().x();
        // Dragging to the right brings earlier times into view.
        if (dx != 0) emit panned(-std::llround(dx * ms_per_pixel()));
    }
    emit hovered(time_at(event->position()));
    QChartView::mouseMoveEvent(event);
}

void TrendChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && drag_x_) {
        drag_x_.reset();
        unsetCursor();
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void TrendChartView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit reset();
        event->accept();
        return;
    }
    QChartView::mouseDoubleClickEvent(event);
}

void TrendChartView::leaveEvent(QEvent* event) {
    emit hovered(std::nullopt);
    QChartView::leaveEvent(event);
}

} // namespace selvane::ui
