#include "ui/screen_fit.h"

#include "ui/window_placement.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

namespace selvane::ui {

namespace {

// Set while a shown window waits for its frame.
constexpr const char* FRAME_PENDING = "selvane_fit_frame_pending";

bool fits_windows(const QWidget* w) {
    if (!w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

} // namespace

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::WindowActivate) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // On activation only the first time after showing: a window the
        // operator has moved partly off the screen since stays there.
        const bool fit = type == QEvent::Show || w->property(FRAME_PENDING).toBool();
        if (fits_windows(w) && fit) {
            keep_on_screen(w);
            w->setProperty(FRAME_PENDING, type == QEvent::Show);
        }
    }
    return QObject::eventFilter(watched, event);
}

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
}

void FittingScrollArea::hold(QWidget* body) {
    setWidget(body);
    body->installEventFilter(this);
}

bool FittingScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

QSize FittingScrollArea::sizeHint() const {
    if (!widget()) return QScrollArea::sizeHint();
    return widget()->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth());
}

QSize FittingScrollArea::minimumSizeHint() const {
    const QScreen* on = screen();
    if (!widget() || !on) return QScrollArea::minimumSizeHint();
    const QSize room = on->availableGeometry().size() - frame_margins(window());
    const QSize frame(2 * frameWidth(), 2 * frameWidth());
    return (widget()->minimumSizeHint() + frame)
        .boundedTo(room)
        .expandedTo(QScrollArea::minimumSizeHint());
}

QWidget* scroll_body(QWidget* window) {
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new FittingScrollArea(window);
    auto* body = new QWidget(area);
    body->setObjectName("ScrollBody");
    area->hold(body);
    outer->addWidget(area);
    return body;
}

// Activating the body's layout renews the sizes cached inside it, which the
// window's own layout does not reach across the scroll area.
void body_changed(QWidget* window) {
    for (auto* area : window->findChildren<FittingScrollArea*>()) {
        if (QLayout* layout = area->widget() ? area->widget()->layout() : nullptr)
            layout->activate();
        area->updateGeometry();
    }
}

} // namespace selvane::ui
