#include "ui/automation/modal_driver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

namespace selvane::ui {

QWidget* shown_window(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

void window_never_shown(const QString& name) {
    qFatal("The window '%s' did not show in time", qPrintable(name));
}

void when_shown(const QString& name, std::function<void(QWidget*)> action,
                std::chrono::milliseconds deadline,
                std::function<void(const QString&)> on_timeout) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, name, action = std::move(action), on_timeout = std::move(on_timeout),
                      until = QDeadlineTimer(deadline)] {
                         QWidget* w = shown_window(name);
                         if (!w && !until.hasExpired()) return;
                         poll->stop();
                         poll->deleteLater();
                         if (w)
                             action(w);
                         else
                             on_timeout(name);
                     });
    poll->start();
}

} // namespace selvane::ui
