#pragma once

// Local date and time as the data logger and the address dialog's file use
// them, and the second count the logger's timing rests on.

#include <chrono>
#include <cstdint>
#include <string>

namespace selvane {

class Clock;

struct date_time {
    unsigned second;  // 0..59
    unsigned minute;  // 0..59
    unsigned hour;    // 0..23
    unsigned day;     // 1..31
    unsigned month;   // 1..12
    unsigned year;    // four digits
    unsigned weekday; // 1..7, 1 = Sunday
};

// The local time of the process clock.
void get_date_time(date_time& dt);
// The local time of the given clock.
void get_date_time(date_time& dt, Clock& source);
// The local time of a point in time.
date_time local_date_time(std::chrono::system_clock::time_point t);

// Seconds from 1998-01-01 00:00:00 to dt, on the local clock, counting every
// fourth year from 2000 as a leap year.
uint32_t date_time_seconds(const date_time& dt);

// "dd.mm.yyyy hh:mm:ss", 19 characters.
std::string format_date_time(const date_time& dt);

} // namespace selvane
