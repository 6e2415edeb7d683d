#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace selvane {

class AutoResetEvent;

// Every pause, tick count and bounded wait of the link, the bus and the engine
// goes through the process clock, so the same code runs in real time against
// hardware and in virtual time against the simulator.
class Clock {
  public:
    using duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;
    virtual void sleep(duration d) = 0;
    // Time since the clock started; its millisecond count is the tick count.
    virtual duration elapsed() = 0;
    // Waits at most timeout for the event; true when it was signalled.
    virtual bool wait(AutoResetEvent& event, duration timeout) = 0;
    // Wall-clock time (local time is derived from it).
    virtual std::chrono::system_clock::time_point wall_time() = 0;

    void sleep_ms(uint32_t ms) { sleep(std::chrono::milliseconds(ms)); }
    uint32_t tick_ms() {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed()).count());
    }
};

class RealClock final : public Clock {
  public:
    void sleep(duration d) override;
    duration elapsed() override;
    bool wait(AutoResetEvent& event, duration timeout) override;
    std::chrono::system_clock::time_point wall_time() override;

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Time that moves only when somebody sleeps or a wait times out. With a pace
// above 0 it also keeps real time in step: pace 1.0 runs as fast as the
// hardware would, 0.1 ten times faster.
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(double pace = 0.0, std::chrono::system_clock::time_point wall_start =
                                                 std::chrono::system_clock::now());

    void sleep(duration d) override;
    duration elapsed() override;
    bool wait(AutoResetEvent& event, duration timeout) override;
    std::chrono::system_clock::time_point wall_time() override;

    void set_wall_time(std::chrono::system_clock::time_point t);
    double pace() const { return pace_; }

  private:
    void keep_pace();

    double pace_;
    std::atomic<int64_t> elapsed_ns_{0};
    std::mutex wall_mutex_; // guards wall_start_
    std::chrono::system_clock::time_point wall_start_;
    std::mutex pace_mutex_; // guards the two pace anchors
    std::chrono::steady_clock::time_point pace_real_anchor_ = std::chrono::steady_clock::now();
    int64_t pace_virtual_anchor_ns_ = 0;
};

// The process clock; a RealClock unless a test or a backend installed another.
Clock& clock();
// Installs a clock (nullptr restores the real one); the caller keeps ownership.
void set_clock(Clock* c);

} // namespace selvane
