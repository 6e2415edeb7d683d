#pragma once

#include "diag/report.h"
#include "diag/scoped_handler.h"
#include "diag/sound.h"
#include "link/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace selvane::test {

struct RecordedReport {
    int level;
    std::string caption;
    std::string text;
};

// Records reports instead of showing them; a FATAL report still ends the
// process, so tests reach those through death tests.
class RecordingReportSink final : public ReportSink {
  public:
    bool has_active_window() override { return active_window; }
    void show(int level, const std::string& caption, const std::string& text) override;
    std::vector<RecordedReport> reports();
    void clear();

    bool active_window = false;

  private:
    std::mutex mutex_; // guards reports_
    std::vector<RecordedReport> reports_;
};

class RecordingSoundSink final : public SoundSink {
  public:
    void play(SysSound sound) override;
    std::vector<SysSound> sounds();

  private:
    std::mutex mutex_; // guards sounds_
    std::vector<SysSound> sounds_;
};

// An empty directory of the running test's own, removed afterwards: ctest
// runs tests as parallel processes, so no two may share a file.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The whole content of a file, as bytes; empty when it cannot be read.
std::string file_content(const std::filesystem::path& path);

// While it lives, the process may write files up to bytes long: a write
// beyond fails (EFBIG), as on a full disk, instead of ending the process.
// Keep its scope to the writing under test: every file the process writes
// meanwhile is held to the limit.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    uint64_t old_soft_;
    void (*old_handler_)(int);
};

// "01 A2 FF" -> bytes.
std::vector<uint8_t> hex_bytes(const char* text);

// The moment the local clock shows that date and time (month 1 to 12).
std::chrono::system_clock::time_point local_time(int year, int month, int day, int hour, int minute,
                                                 int second);

// Installs a virtual clock and recording sinks for one test and removes them
// afterwards, so every test starts from the same state.
class VirtualTimeTest : public ::testing::Test {
  protected:
    VirtualTimeTest();
    ~VirtualTimeTest() override;

    double elapsed_ms() {
        return std::chrono::duration<double, std::milli>(clock.elapsed()).count();
    }

    VirtualClock clock;
    RecordingReportSink reports;
    RecordingSoundSink sounds;

  private:
    ScopedHandler<Clock> clock_installed_{set_clock, &clock};
    ScopedHandler<ReportSink> reports_installed_{set_report_sink, &reports};
    ScopedHandler<SoundSink> sounds_installed_{set_sound_sink, &sounds};
};

} // namespace selvane::test
