#pragma once

// The main window, the data logger, its trend and the clipboard window come
// back where the operator left them: their place, size and whether they
// were maximized are kept in the user's settings (windows.ini in
// $XDG_CONFIG_HOME/selvane, usually ~/.config/selvane), saved whenever the
// window hides and restored before it first shows. The screen fit (see
// screen_fit.h) then keeps a restored window on the screen as it is now.

#include <QObject>
#include <QSettings>
#include <QString>

class QWidget;

namespace selvane::ui {

// The settings the windows' places are kept in.
QSettings window_settings();

class WindowMemory final : public QObject {
  public:
    // Watches window, whose place is kept under key.
    WindowMemory(QWidget* window, QString key);
    // A window shown when it is destroyed (at the end of the program) is saved then.
    ~WindowMemory() override;

    // Puts the window where it was kept; false when nothing was kept.
    bool restore();
    void save() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    QString key_;
};

} // namespace selvane::ui
