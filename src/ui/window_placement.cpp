#include "ui/window_placement.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace selvane::ui {

namespace {

// The start of a span of length len inside [lo, lo + room), moved as little
// as possible; a span too long for the room starts at lo.
int clamp_start(int start, int len, int lo, int room) {
    return std::max(lo, std::min(start, lo + room - len));
}

} // namespace

QSize main_min_frame(const QRect& available) {
    return QSize(MAIN_MIN_FRAME_W, MAIN_MIN_FRAME_H).boundedTo(available.size());
}

QSize frame_margins(const QWidget* window) {
    const QSize known = window->frameGeometry().size() - window->geometry().size();
    if (!known.isNull() || window->windowFlags().testFlag(Qt::FramelessWindowHint)) return known;
    const QStyle* style = window->style();
    const int border = 2 * style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    return {border, border + style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window)};
}

QRect keep_inside(const QRect& frame, const QRect& available, const QSize& min) {
    QSize size = frame.size();
    size.setWidth(std::max(std::min(size.width(), available.width()), min.width()));
    size.setHeight(std::max(std::min(size.height(), available.height()), min.height()));
    const int x = clamp_start(frame.x(), size.width(), available.x(), available.width());
    const int y = clamp_start(frame.y(), size.height(), available.y(), available.height());
    return {QPoint(x, y), size};
}

QRect clipboard_frame(const QSize& size, const QRect& main_frame, int column_right,
                      const QRect& available) {
    const int top = main_frame.y();
    if (available.right() - main_frame.right() >= size.width())
        return keep_inside({QPoint(main_frame.right() + 1, top), size}, available);
    if (main_frame.left() - available.left() >= size.width())
        return keep_inside({QPoint(main_frame.left() - size.width(), top), size}, available);
    // Over the lower part of the main window, clear of its button column.
    const int bottom_y = available.bottom() + 1 - size.height();
    const int x = std::max(column_right + 1, available.x());
    const int width = std::min(size.width(), available.right() + 1 - x);
    return keep_inside({QPoint(x, bottom_y), QSize(std::max(width, 1), size.height())}, available);
}

QRect trend_frame(const QSize& size, const QRect& owner_frame, const QRect& available) {
    const int height = std::min(size.height(), available.height());
    const int top = available.top() + (available.height() - height) / 2;
    const int right_room = available.right() - owner_frame.right();
    const int left_room = owner_frame.left() - available.left();
    if (owner_frame.isValid() && right_room >= TREND_MIN_FRAME_W) {
        const int width = std::min(size.width(), right_room);
        return {owner_frame.right() + 1, top, width, height};
    }
    if (owner_frame.isValid() && left_room >= TREND_MIN_FRAME_W) {
        const int width = std::min(size.width(), left_room);
        return {owner_frame.left() - width, top, width, height};
    }
    const int width = std::min(size.width(), available.width());
    return {available.right() + 1 - width, top, width, height};
}

void keep_on_screen(QWidget* window, const QSize& min_frame) {
    QScreen* screen = window->screen();
    if (!screen) return;
    const QSize margins = frame_margins(window);
    // pos() is the frame's corner, also before the window system framed it.
    const QRect frame = keep_inside(QRect(window->pos(), window->size() + margins),
                                    screen->availableGeometry(), min_frame);
    if (frame.size() != window->size() + margins) window->resize(frame.size() - margins);
    if (frame.topLeft() != window->pos()) window->move(frame.topLeft());
}

void place_clipboard(QWidget* clipboard, const QWidget* main, const QWidget* button_column) {
    QScreen* screen = main->screen();
    if (!screen) return;
    // Before its first showing the clipboard has no frame yet: it gets the
    // main window's.
    const QSize outer = clipboard->size() + frame_margins(main);
    const int column_right = button_column->mapToGlobal(QPoint(button_column->width(), 0)).x();
    const QRect frame =
        clipboard_frame(outer, main->frameGeometry(), column_right, screen->availableGeometry());
    clipboard->resize(frame.size() - frame_margins(main));
    clipboard->move(frame.topLeft());
}

} // namespace selvane::ui
