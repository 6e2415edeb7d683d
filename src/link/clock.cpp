#include "link/clock.h"

#include "link/auto_reset_event.h"

#include <thread>

namespace selvane {

void RealClock::sleep(duration d) {
    std::this_thread::sleep_for(d);
}

Clock::duration RealClock::elapsed() {
    return std::chrono::steady_clock::now() - start_;
}

bool RealClock::wait(AutoResetEvent& event, duration timeout) {
    return event.wait_for(timeout);
}

std::chrono::system_clock::time_point RealClock::wall_time() {
    return std::chrono::system_clock::now();
}

VirtualClock::VirtualClock(double pace, std::chrono::system_clock::time_point wall_start)
    : pace_(pace > 0.0 ? pace : 0.0), wall_start_(wall_start) {}

void VirtualClock::sleep(duration d) {
    if (d.count() > 0) elapsed_ns_ += d.count();
    keep_pace();
}

Clock::duration VirtualClock::elapsed() {
    return duration(elapsed_ns_.load());
}

bool VirtualClock::wait(AutoResetEvent& event, duration timeout) {
    if (event.try_wait()) return true;
    // Only the simulated driver signals events, and it does so synchronously,
    // so nothing can arrive while virtual time jumps over the wait.
    sleep(timeout);
    return event.try_wait();
}

std::chrono::system_clock::time_point VirtualClock::wall_time() {
    std::lock_guard lock(wall_mutex_);
    return wall_start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed());
}

void VirtualClock::set_wall_time(std::chrono::system_clock::time_point t) {
    std::lock_guard lock(wall_mutex_);
    wall_start_ = t - std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed());
}

void VirtualClock::keep_pace() {
    if (pace_ <= 0.0) return;
    std::chrono::steady_clock::time_point target;
    {
        std::lock_guard lock(pace_mutex_);
        auto ahead = std::chrono::duration<double, std::nano>(
            (elapsed_ns_.load() - pace_virtual_anchor_ns_) * pace_);
        target = pace_real_anchor_ + std::chrono::duration_cast<std::chrono::nanoseconds>(ahead);
        auto now = std::chrono::steady_clock::now();
        // After an idle spell (nobody used the bus) real time has run ahead;
        // start pacing afresh instead of racing to catch up.
        if (now - target > std::chrono::milliseconds(20)) {
            pace_real_anchor_ = now;
            pace_virtual_anchor_ns_ = elapsed_ns_.load();
            return;
        }
    }
    std::this_thread::sleep_until(target);
}

namespace {
RealClock real_clock;
std::atomic<Clock*> current_clock{&real_clock};
} // namespace

Clock& clock() {
    return *current_clock.load();
}

void set_clock(Clock* c) {
    current_clock.store(c ? c : &real_clock);
}

} // namespace selvane
