#include "support/test_support.h"

#include "bus/bus_burst.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

#include <unistd.h>

namespace selvane::test {

FileSizeLimit::FileSizeLimit(uint64_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    old_soft_ = limit.rlim_cur;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = old_soft_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, old_handler_);
}

void RecordingReportSink::show(int level, const std::string& caption, const std::string& text) {
    if (level == ERR_FATAL) {
        // The process ends right after this; leave the text for death tests to match.
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
    }
    std::lock_guard lock(mutex_);
    reports_.push_back({level, caption, text});
}

std::vector<RecordedReport> RecordingReportSink::reports() {
    std::lock_guard lock(mutex_);
    return reports_;
}

void RecordingReportSink::clear() {
    std::lock_guard lock(mutex_);
    reports_.clear();
}

void RecordingSoundSink::play(SysSound sound) {
    std::lock_guard lock(mutex_);
    sounds_.push_back(sound);
}

std::vector<SysSound> RecordingSoundSink::sounds() {
    std::lock_guard lock(mutex_);
    return sounds_;
}

// SELVANE_BURST runs a whole test program once more with telegram batching.
VirtualTimeTest::VirtualTimeTest() {
    bus_set_burst(burst_setting_from_env());
}

VirtualTimeTest::~VirtualTimeTest() {
    bus_set_burst(false);
}

TempDir::TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The pid keeps a test apart from its batched copy, which ctest may run
    // at the same time.
    std::string name = std::string("selvane-") + info->test_suite_name() + "." + info->name() +
                       "-" + std::to_string(getpid());
    std::replace(name.begin(), name.end(), '/', '_');
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> hex_bytes(const char* text) {
    std::vector<uint8_t> bytes;
    char* end = nullptr;
    for (const char* p = text; *p; p = end) {
        unsigned long b = std::strtoul(p, &end, 16);
        if (end == p) break;
        bytes.push_back(static_cast<uint8_t>(b));
    }
    return bytes;
}

std::chrono::system_clock::time_point local_time(int year, int month, int day, int hour, int minute,
                                                 int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

std::string file_content(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace selvane::test
