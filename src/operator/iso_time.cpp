#include "operator/iso_time.h"

#include "link/clock.h"

#include <ctime>

namespace selvane {

std::string iso8601_local(std::chrono::system_clock::time_point t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    char zone[8];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    // strftime writes +0100; the extended form wants +01:00.
    std::strftime(zone, sizeof zone, "%z", &local);
    return std::string(stamp) + std::string(zone, 3) + ":" + std::string(zone + 3);
}

std::string iso8601_now() {
    return iso8601_local(clock().wall_time());
}

} // namespace selvane
