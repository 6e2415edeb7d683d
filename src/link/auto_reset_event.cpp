#include "link/auto_reset_event.h"

namespace selvane {

// Notifies under the lock: a waiter that goes on to destroy the event (a
// thread's last signal before it ends) cannot do so while the notify runs.
void AutoResetEvent::signal() {
    std::lock_guard lock(mutex_);
    signalled_ = true;
    cv_.notify_one();
}

bool AutoResetEvent::try_wait() {
    std::lock_guard lock(mutex_);
    bool was = signalled_;
    signalled_ = false;
    return was;
}

bool AutoResetEvent::wait_for(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [this] { return signalled_; })) return false;
    signalled_ = false;
    return true;
}

void AutoResetEvent::wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
}

} // namespace selvane
