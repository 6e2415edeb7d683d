#include "ui/automation/modal_driver.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace selvane::ui {

QWidget* shown_window(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

void when_shown(const QString& name, std::function<void(QWidget*)> action) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, action = std::move(action)] {
        QWidget* w = shown_window(name);
        if (!w) return;
        poll->stop();
        poll->deleteLater();
        action(w);
    });
    poll->start();
}

} // namespace selvane::ui
