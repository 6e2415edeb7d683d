#pragma once

// The clipboard window: collects the node and terminal lines the operator
// clicks in the main window, as editable text. Closing only hides it.

#include <QMainWindow>

class QAction;
class QMenu;
class QPlainTextEdit;
class QStatusBar;

namespace selvane::ui {

class TTarnClipboard final : public QMainWindow {
    Q_OBJECT

  public:
    explicit TTarnClipboard(QWidget* parent = nullptr);

    // Whether the window has its place already (kept from an earlier run);
    // else it is placed beside the main window before it first shows.
    bool placed = false;

    // Appends text as the new last line.
    void append_line(const QString& text);
    QString text() const;

  private:
    void Clear1Click();

    QMenu* File1;
    QAction* Clear1;
    QPlainTextEdit* MemoClip;
    QStatusBar* StatusBar1;
};

} // namespace selvane::ui
