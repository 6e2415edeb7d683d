#pragma once

// Writes lines to a file descriptor (standard output, read by Telegraf's
// execd input) from a thread of its own, so a reader that stops reading
// never holds up the logger: lines wait in a bounded queue, the oldest
// dropped when it is full, and the number dropped is reported once the
// reader takes lines again. Each write is at most one pipe buffer, and is
// made only when the descriptor can take it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace selvane {

constexpr size_t LINE_FEED_DEFAULT_QUEUE = 10000;

class LineFeed {
  public:
    // what names the feed in its reports ("Influx").
    LineFeed(int fd, std::string what, size_t queue_max = LINE_FEED_DEFAULT_QUEUE);
    ~LineFeed();
    LineFeed(const LineFeed&) = delete;
    LineFeed& operator=(const LineFeed&) = delete;

    // Queues a line (with its line end); never blocks.
    void write(std::string line);
    // Writes what is queued while the reader takes it, for a few seconds
    // at most, then ends the thread.
    void stop();

  private:
    void run();
    // Writes text whole; false when the reader is gone or the end came first.
    bool write_out(const std::string& text);
    bool given_up();

    const int fd_;
    const std::string what_;
    const size_t queue_max_;
    std::thread thread_;

    std::mutex mutex_; // guards the members below
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    uint64_t dropped_ = 0; // since the last report
    bool stopping_ = false;
    std::chrono::steady_clock::time_point give_up_ = std::chrono::steady_clock::time_point::max();
};

} // namespace selvane
