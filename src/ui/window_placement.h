#pragma once

// Where the windows go on the desktop: always inside the screen's available
// area, and the clipboard window never over the main window's buttons.
// The rectangles are outer frames (title bar and borders included).

#include <QRect>

class QWidget;

namespace selvane::ui {

// The smallest outer size of the main window.
constexpr int MAIN_MIN_FRAME_W = 500;
constexpr int MAIN_MIN_FRAME_H = 600;

// The main window's smallest outer size on a screen whose available area is
// available: its own, or the whole area where that is smaller (a small
// screen, or one scaled up), so that it always fits.
QSize main_min_frame(const QRect& available);

// The frame moved, and shrunk no further than min, so that it lies inside
// available. A frame that cannot fit keeps its top-left corner, and so its
// title bar, inside.
QRect keep_inside(const QRect& frame, const QRect& available, const QSize& min = {});

// The clipboard window's frame of the given size: beside the main window
// (right, else left) where there is room, else at the bottom of the screen
// to the right of the main window's button column (column_right: the
// column's right edge on the screen).
QRect clipboard_frame(const QSize& size, const QRect& main_frame, int column_right,
                      const QRect& available);

// The trend window's frame of at most the given size: beside its owner (the
// logger; right, else left) where at least TREND_MIN_FRAME_W fits, else at
// the right of the screen; centred in the height.
constexpr int TREND_MIN_FRAME_W = 600;
QRect trend_frame(const QSize& size, const QRect& owner_frame, const QRect& available);

// The window's frame (title bar and borders) around its client area. Until
// the window system has framed a new window, an estimate from the style.
QSize frame_margins(const QWidget* window);

// Applies keep_inside to a window on its screen.
void keep_on_screen(QWidget* window, const QSize& min_frame = {});

// Moves the clipboard window before its first showing.
void place_clipboard(QWidget* clipboard, const QWidget* main, const QWidget* button_column);

} // namespace selvane::ui
