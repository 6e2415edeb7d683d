#include "operator/date_time.h"

#include "link/clock.h"

#include <cstdio>
#include <ctime>

namespace selvane {

void get_date_time(date_time& dt) {
    get_date_time(dt, clock());
}

void get_date_time(date_time& dt, Clock& source) {
    dt = local_date_time(source.wall_time());
}

date_time local_date_time(std::chrono::system_clock::time_point when) {
    date_time dt;
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    dt.second = static_cast<unsigned>(local.tm_sec);
    dt.minute = static_cast<unsigned>(local.tm_min);
    dt.hour = static_cast<unsigned>(local.tm_hour);
    dt.day = static_cast<unsigned>(local.tm_mday);
    dt.month = static_cast<unsigned>(local.tm_mon + 1);
    dt.year = static_cast<unsigned>(local.tm_year + 1900);
    dt.weekday = static_cast<unsigned>(local.tm_wday + 1);
    return dt;
}

uint32_t date_time_seconds(const date_time& dt) {
    // Days before each month in a year of 365 days.
    static const uint32_t days_before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const uint32_t day = 86400;
    uint32_t t = (dt.year - 1998) * 365 * day;
    t += (dt.year - 1997) / 4 * day;
    t += days_before[(dt.month - 1) % 12] * day;
    if (dt.month > 2 && dt.year % 4 == 0) t += day;
    return t + (dt.day - 1) * day + dt.hour * 3600 + dt.minute * 60 + dt.second;
}

std::string format_date_time(const date_time& dt) {
    char text[64];
    std::snprintf(text, sizeof text, "%02u.%02u.%04u %02u:%02u:%02u", dt.day, dt.month, dt.year,
                  dt.hour, dt.minute, dt.second);
    return text;
}

} // namespace selvane
