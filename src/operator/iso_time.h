#pragma once

#include <chrono>
#include <string>

namespace selvane {

// Local time in ISO 8601 with the offset from UTC: "2026-03-01T14:05:00+01:00".
std::string iso8601_local(std::chrono::system_clock::time_point t);

// The process clock's present local time in that form.
std::string iso8601_now();

} // namespace selvane
