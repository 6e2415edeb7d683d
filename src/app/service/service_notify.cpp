#include "app/service/service_notify.h"

#include <systemd/sd-daemon.h>

#include <cstdio>
#include <cstdlib>

namespace selvane {

namespace {

void notify(const std::string& state) {
    if (service_notify_enabled()) sd_notify(0, state.c_str());
}

} // namespace

bool service_notify_enabled() {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    return socket && *socket;
}

void service_ready(const std::string& status) {
    notify("READY=1\nSTATUS=" + status);
}

void service_watchdog_start(int interval_s) {
    notify("WATCHDOG_USEC=" + std::to_string(service_watchdog_usec(interval_s)) + "\nWATCHDOG=1");
}

void service_cycle_done(const std::string& status) {
    notify("WATCHDOG=1\nSTATUS=" + status);
}

void service_stopping() {
    notify("STOPPING=1");
}

uint64_t service_watchdog_usec(int interval_s) {
    return (2 * static_cast<uint64_t>(interval_s) + 60) * 1000000;
}

std::string service_cycle_status(const std::string& bus, int nodes, const date_time& cycle,
                                 int failed) {
    char time[16];
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", cycle.hour, cycle.minute, cycle.second);
    return "bus " + bus + ": " + std::to_string(nodes) + (nodes == 1 ? " node" : " nodes") +
           ", last cycle " + time + ", " + std::to_string(failed) + " failed";
}

} // namespace selvane
