#include "ui/quiet_job_runner.h"

#include "engine/engine.h"
#include "ui/progress_form.h"
#include "ui/ui_timing.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace selvane::ui {

namespace {

// What a modal dialog keeps from the windows it blocks.
bool is_input(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::Drop: return true;
    default: return false;
    }
}

} // namespace

QuietJobRunner::QuietJobRunner(TProgressForm& dialog, std::function<void()> completed,
                               QObject* parent)
    : QObject(parent), completed_(std::move(completed)), poll_(new QTimer(this)) {
    // The engine tells the dialog when any job ends, on its worker thread;
    // a queued connection brings the news to this thread too.
    connect(
        &dialog, &TProgressForm::engine_job_ended, this, [this] { job_ended(bk_get_result()); },
        Qt::QueuedConnection);
    connect(poll_, &QTimer::timeout, this, [this] {
        if (job_running_) emit progress(operation_percent(bk_progress()->load()));
    });
}

QuietJobRunner::~QuietJobRunner() {
    if (blocking_) qApp->removeEventFilter(this);
}

void QuietJobRunner::data_completed() {
    if (completed_) completed_();
}

int QuietJobRunner::wait_job(int cmd, int node) {
    if (!blocking_) block_the_rest();
    result_ = -1;
    job_running_ = true;
    emit progress(operation_percent(0));
    poll_->start(ui_timing.progress_ms);
    bk_post(cmd, node);
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
    poll_->stop();
    // The loop was ended from outside (the program is quitting): the job
    // still runs on the bus, so wait for it all the same.
    if (job_running_) job_ended(wait_without_events());
    emit progress(operation_percent(100));
    return result_;
}

// News of a job that already ended is stale: the result that shows now
// belongs to the job waited for, or that job still runs.
void QuietJobRunner::job_ended(int status) {
    if (!job_running_ || status == BK_RC_BUSY) return;
    result_ = status;
    job_running_ = false;
    if (loop_) loop_->quit();
}

void QuietJobRunner::operation_ended(int result) {
    if (blocking_) {
        qApp->removeEventFilter(this);
        blocking_ = false;
        blocked_.clear();
        TProgressForm::ResultBeep(result);
    }
    emit finished(result);
}

void QuietJobRunner::block_the_rest() {
    blocked_.clear();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !is_free(top)) blocked_.emplace_back(top);
    blocking_ = true;
    qApp->installEventFilter(this);
}

bool QuietJobRunner::is_free(const QWidget* widget) const {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const auto is = [w](const QPointer<QWidget>& p) { return p.data() == w; };
        if (std::any_of(free_windows_.begin(), free_windows_.end(), is) ||
            std::any_of(free_controls_.begin(), free_controls_.end(), is))
            return true;
    }
    return false;
}

bool QuietJobRunner::eventFilter(QObject* watched, QEvent* event) {
    if (!blocking_ || !is_input(event->type()) || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    const auto* widget = static_cast<QWidget*>(watched);
    const QWidget* top = widget->window();
    const bool blocked = std::any_of(blocked_.begin(), blocked_.end(),
                                     [top](const QPointer<QWidget>& p) { return p.data() == top; });
    if (!blocked || is_free(widget)) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && job_running_)
        cancel();    // the dialog's Escape
    event->ignore(); // a close among them
    return true;
}

} // namespace selvane::ui
