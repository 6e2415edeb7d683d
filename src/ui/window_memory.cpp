#include "ui/window_memory.h"

#include <QEvent>
#include <QWidget>

namespace selvane::ui {

QSettings window_settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "selvane", "windows");
}

WindowMemory::WindowMemory(QWidget* window, QString key) : window_(window), key_(std::move(key)) {
    window_->installEventFilter(this);
}

WindowMemory::~WindowMemory() {
    if (window_->isVisible()) save();
}

bool WindowMemory::restore() {
    QSettings settings = window_settings();
    settings.beginGroup(key_);
    const QPoint pos = settings.value("pos").toPoint();
    const QSize size = settings.value("size").toSize();
    if (!settings.contains("pos") || !size.isValid()) return false;
    window_->resize(size);
    window_->move(pos); // the frame's corner; the screen fit keeps it on the screen
    if (settings.value("maximized").toBool())
        window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
    return true;
}

// A maximized window keeps the place it had before, to go back to.
void WindowMemory::save() const {
    QSettings settings = window_settings();
    settings.beginGroup(key_);
    const bool maximized = window_->isMaximized();
    settings.setValue("maximized", maximized);
    if (maximized) return;
    settings.setValue("pos", window_->pos());
    settings.setValue("size", window_->size());
}

bool WindowMemory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Hide && !event->spontaneous()) save();
    return QObject::eventFilter(watched, event);
}

} // namespace selvane::ui
