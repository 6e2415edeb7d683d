#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace selvane {

// An auto-reset event: signal() wakes one waiter or, when none waits, stays set
// until the next wait consumes it.
class AutoResetEvent {
  public:
    void signal();
    // Consumes a pending signal without waiting.
    bool try_wait();
    // Waits in real time; true when the event was signalled in time.
    bool wait_for(std::chrono::nanoseconds timeout);
    void wait();

  private:
    std::mutex mutex_; // guards signalled_
    std::condition_variable cv_;
    bool signalled_ = false;
};

} // namespace selvane
