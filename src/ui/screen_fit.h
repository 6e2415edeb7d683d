#pragma once

// Every window of the program fits its screen's available area, also on a
// small screen or one scaled up (QT_SCALE_FACTOR=2 on 1280 x 800 leaves
// 640 x 400): a window is shrunk and moved inside as it shows, and once more
// when the window system has framed it; windows whose controls need more
// room than that scroll them.

#include <QObject>
#include <QScrollArea>

namespace selvane::ui {

// Installed on the application (the program's windows do it), fits every
// top-level window and dialog, message boxes and file dialogs included.
class ScreenFit final : public QObject {
  public:
    explicit ScreenFit(QObject* parent = nullptr) : QObject(parent) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A scroll area that asks for the whole size of what it holds, and needs
// what its controls need at least where the screen has room for that: a
// window keeps its size and limits, and scrolls only where the screen is
// smaller.
class FittingScrollArea final : public QScrollArea {
  public:
    explicit FittingScrollArea(QWidget* parent = nullptr);
    // Holds body and follows its size as controls inside show and hide.
    void hold(QWidget* body);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Fills window with a fitting scroll area and returns the widget inside it,
// on which the window builds its layout.
QWidget* scroll_body(QWidget* window);
// After controls of window's body were shown or hidden: its size follows at
// once (adjustSize), not only once the layouts have caught up.
void body_changed(QWidget* window);

} // namespace selvane::ui
