#include "link/clock.h"

#include "link/auto_reset_event.h"

#include <gtest/gtest.h>

#include <thread>

using namespace selvane;
using namespace std::chrono_literals;

TEST(VirtualClock, SleepsAndTimedOutWaitsCostNoRealTime) {
    VirtualClock clock;
    AutoResetEvent event;
    auto real_start = std::chrono::steady_clock::now();
    clock.sleep(50000ms);
    EXPECT_FALSE(clock.wait(event, 50ms));
    EXPECT_EQ(clock.tick_ms(), 50050u);
    EXPECT_LT(std::chrono::steady_clock::now() - real_start, 1s);
}

TEST(VirtualClock, SignalledEventIsTakenOnceWithoutTime) {
    VirtualClock clock;
    AutoResetEvent event;
    event.signal();
    event.signal(); // auto-reset: two signals before a wait are one
    EXPECT_TRUE(clock.wait(event, 50ms));
    EXPECT_EQ(clock.tick_ms(), 0u);
    EXPECT_FALSE(clock.wait(event, 0ms));
}

TEST(VirtualClock, WallTimeMovesWithVirtualTime) {
    auto start = std::chrono::system_clock::time_point{} + 1000h;
    VirtualClock clock(0.0, start);
    clock.sleep(90s);
    EXPECT_EQ(clock.wall_time(), start + 90s);
    clock.set_wall_time(start);
    EXPECT_EQ(clock.wall_time(), start);
}

TEST(AutoResetEvent, WakesAWaiterOnAnotherThread) {
    AutoResetEvent event;
    std::thread signaller([&] { event.signal(); });
    event.wait();
    signaller.join();
    EXPECT_FALSE(event.try_wait());
}
